#pragma once

#include <chrono>
#include <cstdint>

namespace _kiv::proto::msg {

/// A snapshot of what the transport of one session has carried. Throughputs and limits are bits per second.
class KivpTransportStatistics {
public:
    static constexpr std::int64_t kNoLimit = -1;

    struct Values {
        std::chrono::microseconds elapsed{};
        std::uint64_t tx_bytes = 0;
        std::uint64_t rx_bytes = 0;
        double tx_throughput = 0;
        double rx_throughput = 0;
        std::int64_t tx_limit = kNoLimit;
        std::int64_t rx_limit = kNoLimit;
    };

    void set(const Values& values) noexcept { values_ = values; }

    std::chrono::microseconds get_elapsed() const noexcept { return values_.elapsed; }
    std::uint64_t get_tx_bytes() const noexcept { return values_.tx_bytes; }
    std::uint64_t get_rx_bytes() const noexcept { return values_.rx_bytes; }
    double get_tx_throughput() const noexcept { return values_.tx_throughput; }
    double get_rx_throughput() const noexcept { return values_.rx_throughput; }
    std::int64_t get_tx_limit() const noexcept { return values_.tx_limit; }
    std::int64_t get_rx_limit() const noexcept { return values_.rx_limit; }

    /// Writes the two byte counts to standard output.
    void print() const;

private:
    Values values_;
};

}  // namespace _kiv::proto::msg
