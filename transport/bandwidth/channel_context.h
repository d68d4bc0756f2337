#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "product/services/ipc/shared_data.h"
#include "transport/bandwidth/throughput_queue.h"
#include "transport/bandwidth/window.h"

namespace _kiv::transport {

class KivtBandwidthManager;

/// Limits one direction of one connection, and remembers how fast it went. It starts unlimited. Thread-safe.
class KivtBandwidthManagedChannelContext
    : public ipc::RefusesTransfer<"_kiv::transport::KivtBandwidthManagedChannelContext"> {
public:
    explicit KivtBandwidthManagedChannelContext(bool inbound) : inbound_(inbound) {}

    /// Makes every grant also draw on the total of this direction.
    void attach_total_manager();
    void detach_total_manager();

    void set_bwmgt(std::int64_t bits_per_second, Clock::time_point now = Clock::now());
    std::int64_t get_limit() const;
    bool is_limited() const { return get_limit() != kUnlimitedBandwidth; }

    /// How many of the `wanted` bytes may move now. After 0 the caller waits and asks again.
    std::int32_t acquire(std::int32_t wanted, Clock::time_point now = Clock::now());

    RecentThroughput average_throughput(std::chrono::microseconds span) const {
        return history_.average_throughput(span);
    }

private:
    const bool inbound_;
    KivtThroughputQueue history_{BandwidthWindow::kLength};
    mutable std::mutex mutex_;  ///< Taken before the total manager's locks.
    KivtBandwidthManager* total_manager_ = nullptr;
    BandwidthWindow window_{kUnlimitedBandwidth};
};

}  // namespace _kiv::transport
