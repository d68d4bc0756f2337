#include "engines/xarn/src/protocol/send_stream.h"

#include <utility>

namespace xarn {

namespace {

constexpr unsigned kTimeoutsForBlackout = 4;
constexpr int kReorderStepsPerRoundTrip = 4;
constexpr Duration kShortestReorderWindow = std::chrono::microseconds(500);

}  // namespace

SendStream::SendStream(Path& path) : path_(path), control_(RateControl::create(mode_, path)) {}

void SendStream::set_mode(CongestionMode mode) {
    if (std::exchange(mode_, mode) != mode)
        control_ = RateControl::create(mode, path_);
}

void SendStream::write(zelt::ByteView bytes) {
    buffer_.write(written_, bytes);
    written_ += bytes.size();
}

bool SendStream::on_ack(std::uint64_t arrived, const Feedback& feedback, Time now) {
    if ((feedback.ranges().empty() ? arrived : feedback.ranges().back().end) > next_)
        return false;
    window_end_ = std::max(window_end_, feedback.window_end);

    const std::uint64_t delivered_before = mark_.delivered;
    const std::uint64_t in_flight_before = in_flight_;
    std::optional<Segment> newest;
    acknowledge({0, arrived}, now, newest);
    for (const Range& range : feedback.ranges())
        acknowledge(range, now, newest);
    if (mark_.delivered == delivered_before)
        return true;

    acknowledged_ = segments_.empty() ? next_ : segments_.begin()->first;
    buffer_.discard_before(released());
    mark_.delivered_at = last_activity_ = now;
    timeouts_in_a_row_ = 0;
    if (newest)
        learn_from(*newest, {now, newest->sent_at, mark_.delivered - delivered_before, in_flight_before});
    detect_losses(now);
    return true;
}

/// `newest` becomes the last sent of the segments that are known to have arrived as they were last sent.
void SendStream::acknowledge(Range range, Time now, std::optional<Segment>& newest) {
    auto entry = segments_.lower_bound(range.begin);
    for (; entry != segments_.end() && entry->first + entry->second.size <= range.end; entry = segments_.erase(entry)) {
        const auto& [offset, segment] = *entry;
        const bool given_up = lost_.erase(offset) != 0;
        if (!given_up)
            in_flight_ -= segment.size;
        mark_.delivered += segment.size;
        if (offset < written_)
            counters_.acknowledged += segment.size;

        // What arrives after it was given up, or too soon to be the second copy, was only late.
        if (given_up || (segment.attempts > 1 && now - segment.sent_at < path_.round_trip.minimum() * 3 / 4))
            reorder_steps_ = std::min(reorder_steps_ + 1, kReorderStepsPerRoundTrip);
        else if (!newest || segment.serial > newest->serial)
            newest = segment;
    }
}

void SendStream::learn_from(const Segment& newest, Delivery delivery) {
    if (newest.attempts == 1)
        path_.round_trip.add_sample(delivery.now - newest.sent_at);
    newest_delivered_serial_ = std::max(newest_delivered_serial_, newest.serial);
    mark_.sent_at = newest.sent_at;

    // Acknowledgements that bunch up must not make the path seem faster than the data was sent.
    const Duration span = std::max(delivery.now - newest.mark.delivered_at, newest.sent_at - newest.mark.sent_at);
    if (span >= path_.round_trip.minimum())
        delivery.rate =
            static_cast<double>(mark_.delivered - newest.mark.delivered) / std::chrono::duration<double>(span).count();
    delivery.starved = newest.starved;
    counters_.max_throughput = std::max(counters_.max_throughput, static_cast<std::uint64_t>(delivery.rate));
    control_->on_delivery(delivery);
}

/// A segment is lost when a later one has arrived and it is overdue by more than reordering explains.
void SendStream::detect_losses(Time now) {
    const RoundTrip& round_trip = path_.round_trip;
    const Duration reorder_window = round_trip.smoothed() * reorder_steps_ / kReorderStepsPerRoundTrip;
    const Duration patience =
        std::max(round_trip.smoothed(), round_trip.latest()) + std::max(reorder_window, kShortestReorderWindow);

    loss_at_ = kNever;
    for (; !departures_.empty() && departures_.front().serial <= newest_delivered_serial_; departures_.pop_front()) {
        const auto [serial, offset] = departures_.front();
        const auto segment = segments_.find(offset);
        if (segment == segments_.end() || segment->second.serial != serial)
            continue;
        if (const Time overdue = segment->second.sent_at + patience; now < overdue) {
            loss_at_ = overdue;
            return;
        }
        mark_lost(segment);
        if (serial > recovery_serial_) {
            recovery_serial_ = last_serial_;
            ++counters_.congestion_count;
            control_->on_loss(now);
        }
    }
}

void SendStream::mark_lost(Segments::iterator segment) {
    if (!lost_.insert(segment->first).second)
        return;
    in_flight_ -= segment->second.size;
    segment->second.serial = 0;
}

void SendStream::run_timers(Time now) {
    if (now >= loss_at_)
        detect_losses(now);
    if (now >= timeout_at())
        on_timeout(now);
}

Time SendStream::timeout_at() const noexcept {
    return in_flight_ == 0 ? kNever : last_activity_ + path_.round_trip.timeout(timeouts_in_a_row_);
}

/// Sends the last segment again, whose acknowledgement will show what else is missing.
void SendStream::on_timeout(Time now) {
    ++counters_.timeouts;
    last_activity_ = now;
    tail_probe_due_ = true;
    if (++timeouts_in_a_row_ != kTimeoutsForBlackout)
        return;
    ++counters_.congestion_count;
    recovery_serial_ = last_serial_;
    control_->on_blackout();
    for (auto segment = segments_.begin(); segment != segments_.end(); ++segment)
        mark_lost(segment);
}

bool SendStream::has_sendable() const noexcept {
    return !lost_.empty() || next_ < std::min(written_, window_end_) || (finished_ && next_ == written_);
}

std::optional<SendStream::Transmission> SendStream::next_transmission(Time now) {
    if (std::exchange(tail_probe_due_, false) && !segments_.empty()) {
        const auto last = std::prev(segments_.end());
        mark_lost(last);
        return transmit(take_lost(last->first), now);
    }
    if (!has_room())
        return std::nullopt;
    if (!has_sendable()) {
        starved_until_ = mark_.delivered + in_flight_;
        return std::nullopt;
    }
    if (pacing_ && now < pacer_.next_send())
        return std::nullopt;
    return transmit(lost_.empty() ? take_new() : take_lost(*lost_.begin()), now);
}

SendStream::Segments::iterator SendStream::take_lost(std::uint64_t offset) {
    const auto entry = segments_.find(offset);
    Segment& segment = entry->second;
    if (const std::uint32_t size = path_.segment_size; segment.size > size) {
        segments_.emplace(offset + size, Segment{.size = segment.size - size, .attempts = 1});
        lost_.insert(offset + size);
        segment.size = size;
        segment.attempts = 1;
    }
    lost_.erase(offset);
    if (offset < written_)
        counters_.retransmitted += segment.size;
    return entry;
}

SendStream::Segments::iterator SendStream::take_new() {
    const std::uint64_t sendable = next_ == written_ ? 1 : std::min(written_, window_end_) - next_;
    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(sendable, path_.segment_size));
    return segments_.emplace_hint(segments_.end(), std::exchange(next_, next_ + size), Segment{.size = size});
}

SendStream::Transmission SendStream::transmit(Segments::iterator entry, Time now) {
    auto& [offset, segment] = *entry;
    if (in_flight_ == 0)
        mark_.delivered_at = mark_.sent_at = now;
    segment = {.size = segment.size,
               .attempts = segment.attempts + 1,
               .serial = ++last_serial_,
               .sent_at = now,
               .mark = mark_,
               .starved = mark_.delivered <= starved_until_};
    departures_.push_back({segment.serial, offset});
    in_flight_ += segment.size;
    last_activity_ = now;
    if (pacing_)
        pacer_.on_sent(segment.size, control_->pacing_rate(), now);
    return {offset, offset < written_ ? segment.size : 0, segment.attempts};
}

Time SendStream::deadline() const {
    const Time paced = has_sendable() && has_room() ? pacer_.next_send() : kNever;
    return std::min({loss_at_, timeout_at(), paced});
}

void SendStream::report(Statistics& statistics) const {
    statistics.cwnd = control_->window();
    statistics.retransmitted = counters_.retransmitted;
    statistics.acknowledged = counters_.acknowledged;
    statistics.congestion_count = counters_.congestion_count;
    statistics.max_throughput = counters_.max_throughput;
    statistics.timeouts = counters_.timeouts;
}

}  // namespace xarn
