#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "transport/throughput.h"

namespace _kiv::transport {

/// The bytes that went through each window of the last ten seconds. Thread-safe.
class KivtThroughputQueue {
public:
    static constexpr std::chrono::seconds kHistorySpan{10};

    /// `window` must divide the history span.
    explicit KivtThroughputQueue(std::chrono::microseconds window);

    void push(std::int64_t bytes, Clock::time_point now = Clock::now());
    /// Over the windows that ended within `span`. The oldest window is left out, since it may be a partial one.
    RecentThroughput average_throughput(std::chrono::microseconds span, Clock::time_point now = Clock::now()) const;
    void clear();

private:
    struct Sample {
        Clock::time_point time;
        std::int64_t bytes = 0;
    };

    const std::chrono::microseconds window_;
    mutable std::mutex mutex_;
    std::vector<Sample> ring_;
    std::size_t pushed_ = 0;
};

}  // namespace _kiv::transport
