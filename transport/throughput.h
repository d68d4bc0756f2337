#pragma once

#include <chrono>
#include <cstdint>

namespace _kiv::transport {

/// Every time-out, window and rate of the transport is measured on a clock that cannot be set back.
using Clock = std::chrono::steady_clock;

inline std::chrono::microseconds time_between(Clock::time_point earlier, Clock::time_point later) noexcept {
    return std::chrono::duration_cast<std::chrono::microseconds>(later - earlier);
}

inline std::chrono::microseconds time_since(Clock::time_point start) noexcept {
    return time_between(start, Clock::now());
}

/// Bits per second; 0 when no time has passed.
constexpr double throughput_of(std::uint64_t bytes, std::chrono::microseconds time) noexcept {
    if (time.count() <= 0)
        return 0;
    return static_cast<double>(bytes * 8) * 1000.0 / (static_cast<double>(time.count()) / 1000.0);
}

/// Logs and statistics files show rates in single precision.
constexpr double as_printed(double rate) noexcept {
    return static_cast<float>(rate);
}

/// The throughput of the last few seconds.
struct RecentThroughput {
    double bits_per_second = 0;
    bool covered = false;  ///< The history reaches as far back as was asked.
};

}  // namespace _kiv::transport
