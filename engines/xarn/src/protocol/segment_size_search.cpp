#include "engines/xarn/src/protocol/segment_size_search.h"

namespace xarn {

namespace {

constexpr unsigned kAttempts = 4;
constexpr std::uint32_t kPrecision = 16;
constexpr std::chrono::seconds kSearchAgainAfter{30};

}  // namespace

void SegmentSizeSearch::search(std::uint32_t ceiling) noexcept {
    ceiling_ = std::clamp(ceiling, kBaseSegmentSize, kMaxSegmentSize);
    size_ = std::min(size_, ceiling_);
    too_large_ = ceiling_ + 1;
    try_size(ceiling_);
}

void SegmentSizeSearch::assume(std::uint32_t size) noexcept {
    size_ = ceiling_ = std::clamp<std::uint32_t>(size, 1, kMaxSegmentSize);
    candidate_ = 0;
    deadline_ = kNever;
}

void SegmentSizeSearch::doubt() noexcept {
    if (candidate_ == size_ || size_ <= kBaseSegmentSize)
        return;
    if (candidate_ == 0)
        too_large_ = size_ + 1;
    try_size(size_);
}

std::optional<std::uint32_t> SegmentSizeSearch::next_probe(Time now, const RoundTrip& round_trip) noexcept {
    if (now < deadline_)
        return std::nullopt;
    if (candidate_ == 0) {
        search(ceiling_);
    } else if (attempts_ == kAttempts) {
        too_large_ = candidate_;
        if (size_ >= too_large_)
            size_ = kBaseSegmentSize;
        halve(now);
    }
    if (candidate_ == 0)
        return std::nullopt;
    deadline_ = now + round_trip.timeout(attempts_++ / 2);
    return candidate_;
}

void SegmentSizeSearch::on_probe_ack(std::uint32_t size, Time now) noexcept {
    if (size != candidate_ || size == 0)
        return;
    size_ = size;
    halve(now);
}

void SegmentSizeSearch::try_size(std::uint32_t size) noexcept {
    candidate_ = size;
    attempts_ = 0;
    deadline_ = Time::min();
}

void SegmentSizeSearch::halve(Time now) noexcept {
    if (too_large_ > size_ + kPrecision)
        return try_size((size_ + too_large_) / 2);
    candidate_ = 0;
    deadline_ = size_ < ceiling_ ? now + kSearchAgainAfter : kNever;
}

}  // namespace xarn
