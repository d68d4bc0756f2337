#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "protocol/messages/message.h"
#include "transport/throughput.h"

namespace _kiv::proto::filter {

/// How fast one thread writes data chunks while it is writing them. Any thread may read it.
class ThroughputMeter {
public:
    /// Whether `measure` times the message: whether it is or wraps a data chunk.
    static bool counts(const msg::KivpMessage& message) {
        return message.is_data_chunk() || message.inner_is_data_chunk();
    }

    /// Runs `write`, and times it when the message counts.
    template <class Write>
    void measure(const msg::KivpMessage& message, Write write) {
        if (!counts(message))
            return write();
        const auto start = transport::Clock::now();
        write();
        microseconds_ += transport::time_since(start).count();
        bytes_ += message.get_encoded_length();
    }

    /// Bits per second; 0 before any time was spent.
    float get_throughput() const noexcept {
        return static_cast<float>(transport::throughput_of(bytes_, std::chrono::microseconds(microseconds_.load())));
    }

private:
    std::atomic<std::uint64_t> bytes_ = 0;
    std::atomic<std::int64_t> microseconds_ = 0;
};

}  // namespace _kiv::proto::filter
