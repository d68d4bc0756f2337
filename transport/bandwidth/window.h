#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "runtime/core/exception.h"
#include "transport/bandwidth/settings.h"
#include "transport/throughput.h"

namespace _kiv::transport {

/// A limit and what is left of it in the current quarter of a second. Plain data that can lie in shared memory; its
/// owner does the locking.
class BandwidthWindow {
public:
    static constexpr std::chrono::microseconds kLength{250'000};
    /// Anything faster counts as unlimited.
    static constexpr std::int64_t kHighestLimit = 5'000'000'000;

    BandwidthWindow() = default;
    explicit BandwidthWindow(std::int64_t limit) noexcept { set_limit(limit); }

    std::int64_t limit() const noexcept { return limit_; }
    bool is_limited() const noexcept { return limit_ != kUnlimitedBandwidth; }
    std::int64_t consumed() const noexcept { return consumed_; }

    void set_limit(std::int64_t bits_per_second) noexcept;
    /// Makes the allowance that of a whole window. What was left is not carried over.
    void recompute_allowance() noexcept;

    /// How much of `wanted` could be taken now.
    std::int32_t available(std::int32_t wanted) const noexcept;
    void consume(std::int32_t bytes) noexcept;

    void start(Clock::time_point now) noexcept;
    /// Opens the next window when this one is over, and then returns the bytes that went through this one.
    std::optional<std::int64_t> refill(Clock::time_point now) noexcept;

private:
    std::int64_t limit_ = 0;
    std::int64_t allowance_ = 0;
    std::int64_t consumed_ = 0;
    std::int32_t start_seconds_ = 0;
    std::int32_t start_microseconds_ = 0;
};

/// Refuses a request for a negative number of bytes.
void check_bandwidth_request(zelt::_rt::Origin origin, std::int32_t wanted);

constexpr const char* direction_word(bool inbound) noexcept {
    return inbound ? "inbound" : "outbound";
}

}  // namespace _kiv::transport
