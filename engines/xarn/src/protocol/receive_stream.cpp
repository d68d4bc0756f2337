#include "engines/xarn/src/protocol/receive_stream.h"

#include <algorithm>
#include <vector>

namespace xarn {

namespace {

/// Bounds the work and memory that a peer can cause with scattered scraps.
constexpr std::size_t kMaxIslands = 4'096;

}  // namespace

bool ReceiveStream::on_data(std::uint64_t offset, zelt::ByteView bytes) {
    const std::uint64_t end = offset + bytes.size();
    if (end > length_.value_or(window_end_))
        return false;
    if (end <= arrived_)
        return true;
    // The segment that fills the first gap is always taken, so the stream cannot get stuck here.
    if (offset > arrived_ && islands_.size() >= kMaxIslands)
        return false;
    const std::uint64_t begin = std::max(offset, arrived_);
    buffer_.write(begin, bytes.last(end - begin));
    mark_arrived({begin, end});
    return true;
}

void ReceiveStream::mark_arrived(Range range) {
    auto island = islands_.upper_bound(range.begin);
    if (island != islands_.begin() && std::prev(island)->second.end >= range.begin)
        --island;
    for (; island != islands_.end() && island->first <= range.end; island = islands_.erase(island)) {
        bytes_received_ -= island->second.end - island->first;
        range = {std::min(range.begin, island->first), std::max(range.end, island->second.end)};
    }
    bytes_received_ += range.end - range.begin;
    if (range.begin == arrived_)
        arrived_ = range.end;
    else
        islands_.emplace(range.begin, Island{range.end, ++last_stamp_});
}

bool ReceiveStream::on_end(std::uint64_t length) {
    const std::uint64_t highest = islands_.empty() ? arrived_ : islands_.rbegin()->second.end;
    if (length < highest || length > window_end_ || length_.value_or(length) != length)
        return false;
    length_ = length;
    return true;
}

std::size_t ReceiveStream::read(zelt::MutableByteView bytes) noexcept {
    const std::size_t count = std::min<std::uint64_t>(bytes.size(), arrived_ - read_);
    buffer_.read(read_, bytes.first(count));
    read_ += count;
    buffer_.discard_before(read_);
    return count;
}

void ReceiveStream::skip() noexcept {
    read_ = arrived_;
    buffer_.discard_before(read_);
}

Feedback ReceiveStream::make_feedback() {
    window_end_ = std::max(window_end_, read_ + limit_);

    // When not all islands fit, the latest go: the others have been reported before.
    std::vector<std::pair<std::uint64_t, Island>> chosen(islands_.begin(), islands_.end());
    if (chosen.size() > Feedback::kMaxRanges) {
        std::ranges::nth_element(chosen, chosen.begin() + Feedback::kMaxRanges, std::greater(),
                                 [](const auto& island) { return island.second.stamp; });
        chosen.resize(Feedback::kMaxRanges);
        std::ranges::sort(chosen, {}, [](const auto& island) { return island.first; });
    }

    Feedback feedback{};
    feedback.window_end = window_end_;
    for (const auto& [begin, island] : chosen)
        feedback.range_storage[feedback.range_count++] = {begin, island.end};

    // The end of the stream counts as one more byte, also when it lies behind a gap.
    if (length_ && !is_complete()) {
        if (!chosen.empty() && chosen.back().second.end == *length_)
            ++feedback.range_storage[feedback.range_count - 1].end;
        else if (feedback.range_count < Feedback::kMaxRanges)
            feedback.range_storage[feedback.range_count++] = {*length_, *length_ + 1};
    }
    return feedback;
}

}  // namespace xarn
