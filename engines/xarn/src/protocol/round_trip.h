#pragma once

#include <algorithm>

#include "engines/xarn/src/xarn_env_func.h"

namespace xarn {

/// The round-trip time of a path, smoothed as in RFC 6298.
class RoundTrip {
public:
    /// Serves until the first sample. A handshake's time is only a guess, since its packets may have been repeats.
    void guess(Duration time) noexcept {
        latest_ = smoothed_ = minimum_ = std::clamp(time, kShortest, kLongestGuess);
        variation_ = smoothed_ / 4;
    }

    void add_sample(Duration sample) noexcept {
        latest_ = std::max(sample, kShortest);
        if (!measured_) {
            smoothed_ = minimum_ = latest_;
            variation_ = latest_ / 2;
            measured_ = true;
            return;
        }
        minimum_ = std::min(minimum_, latest_);
        variation_ += (std::chrono::abs(smoothed_ - latest_) - variation_) / 4;
        smoothed_ += (latest_ - smoothed_) / 8;
    }

    Duration latest() const noexcept { return latest_; }
    Duration smoothed() const noexcept { return smoothed_; }
    Duration minimum() const noexcept { return minimum_; }

    /// How long to wait for an answer after so many waits in vain.
    Duration timeout(unsigned failures = 0) const noexcept {
        const Duration first = smoothed_ + std::max(4 * variation_, kSchedulingSlack);
        return std::min(first * (1 << std::min(failures, kMaxDoublings)), std::max(2 * first, kLongBackOff));
    }

private:
    static constexpr Duration kInitial = std::chrono::milliseconds(100);
    static constexpr Duration kShortest = std::chrono::microseconds(1);
    static constexpr Duration kLongestGuess = std::chrono::milliseconds(500);
    static constexpr Duration kSchedulingSlack = std::chrono::milliseconds(5);
    static constexpr Duration kLongBackOff = std::chrono::milliseconds(500);
    static constexpr unsigned kMaxDoublings = 8;

    Duration latest_ = kInitial;
    Duration smoothed_ = kInitial;
    Duration minimum_ = kInitial;
    Duration variation_ = kInitial / 4;
    bool measured_ = false;
};

}  // namespace xarn
