#include "transport/bandwidth/throughput_queue.h"

#include <algorithm>

#include "runtime/core/exception.h"

namespace _kiv::transport {

using std::chrono::microseconds;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtThroughputQueue";

}  // namespace

KivtThroughputQueue::KivtThroughputQueue(microseconds window) : window_(window) {
    if (window.count() <= 0 || (kHistorySpan % window).count() != 0)
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    ring_.resize(static_cast<std::size_t>(kHistorySpan / window));
}

void KivtThroughputQueue::push(std::int64_t bytes, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    ring_[pushed_++ % ring_.size()] = {now, bytes};
}

RecentThroughput KivtThroughputQueue::average_throughput(microseconds span, Clock::time_point now) const {
    const std::lock_guard lock(mutex_);
    const std::size_t stored = std::min(pushed_, ring_.size());
    microseconds remaining = span;
    microseconds time{0};
    std::uint64_t bytes = 0;
    for (std::size_t age = 1; age < stored && remaining.count() > 0; ++age) {
        const Sample& sample = ring_[(pushed_ - age) % ring_.size()];
        remaining -= window_;
        if (sample.time >= now - span && sample.time <= now) {
            time += window_;
            bytes += static_cast<std::uint64_t>(sample.bytes);
        }
    }
    return {throughput_of(bytes, time), remaining.count() <= 0};
}

void KivtThroughputQueue::clear() {
    const std::lock_guard lock(mutex_);
    pushed_ = 0;
}

}  // namespace _kiv::transport
