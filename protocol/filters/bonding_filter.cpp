#include "protocol/filters/bonding_filter.h"

#include <algorithm>
#include <array>
#include <cinttypes>

#include "protocol/base/exception.h"
#include "protocol/base/transport_exception.h"
#include "protocol/messages/session/nop.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::filter {
namespace {

using Filter = KivpSessionChannelBondingFilter;
using msg::MessageKind;
using msg::MessageRef;
using msg::MessageSlots;
using std::chrono::microseconds;
using zelt::_rt::report_current_exception;

constexpr char kSource[] = "_kiv::proto::filter::KivpSessionChannelBondingFilter";

constexpr std::uint32_t kSmallestCapacity = 128;
constexpr std::uint64_t kAssumedBlockSize = 1024 * 1024;
/// How often a side with nothing to say acknowledges.
constexpr std::chrono::milliseconds kNopInterval{250};
/// A side whose window is full acknowledges this many messages at once. A NOP for each would keep that window full.
constexpr std::uint32_t kAckBatch = kSmallestCapacity / 2;

/// The order in which the messages of one round are numbered.
constexpr std::array kNumberingOrder = {MessageKind::kRequest,          MessageKind::kResponse,
                                        MessageKind::kFileRequest,      MessageKind::kDataChunk,
                                        MessageKind::kFileResponse,     MessageKind::kFileSyncRequest,
                                        MessageKind::kFileSyncResponse, MessageKind::kTextBlock,
                                        MessageKind::kSignal,           MessageKind::kNop};

std::atomic<std::uint64_t> outbound_capacity_setting = 2'147'483'648;

/// A larger window would have numbers that the peer takes for past ones.
std::uint32_t as_capacity(std::uint64_t messages) noexcept {
    return static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(messages, kSmallestCapacity, KivpFilterMessageOrderedQueue::get_capacity()));
}

}  // namespace

/// The filter as the stages of one channel see it.
class Filter::Link final : public MessageSource, public MessageSink {
public:
    Link(Filter& filter, BondedChannel& bonded) noexcept : channel(bonded), filter_(filter) {}

    void take_queued_msgs(MessageSlots& slots) override { filter_.take_next_msgs(channel, slots); }
    void wait_for_queued_msg(microseconds longest) override { filter_.wait_for_op(*this, longest); }
    void wake_taker() noexcept override { filter_.session_.wake_sender(); }
    bool is_source_finished() override { return filter_.is_finished_for(channel); }

    void push_msg(MessageRef<> message) override { filter_.push_inbound(std::move(message)); }
    void wait_until_delivered() override { filter_.wait_until_delivered(); }
    void end_input() noexcept override {
        ended = true;
        filter_.arrived_.notify();
    }

    BondedChannel& channel;
    /// A watch that ended while the channel was busy may have used up a notice that was meant for it.
    std::uint64_t watches_seen = 0;
    std::atomic<bool> ended = false;

private:
    Filter& filter_;
};

void KivpSessionChannelBondingFilter::set_outbound_capacity(std::uint64_t bytes) {
    outbound_capacity_setting = bytes;
    zelt_log_debug(kSource, "set_outbound_capacity %" PRIu64, bytes);
}

KivpSessionChannelBondingFilter::KivpSessionChannelBondingFilter(BondedSession& session)
    : SessionThread({kSource, "Starting a bonding filter thread was failed. "}),
      session_(session),
      outbound_capacity_(as_capacity(outbound_capacity_setting / kAssumedBlockSize)) {}

KivpSessionChannelBondingFilter::~KivpSessionChannelBondingFilter() {
    teardown();
}

void KivpSessionChannelBondingFilter::set_first_sequence(std::uint32_t sequence) {
    const std::lock_guard lock(mutex_);
    next_sequence_ = window_base_ = last_ack_sent_ = sequence;
    ordered_.set_next_sequence(sequence);
}

void KivpSessionChannelBondingFilter::add_channel(BondedChannel& channel) {
    auto link = std::make_unique<Link>(*this, channel);
    channel.set_chbond_filter(*link, *link);

    const std::lock_guard lock(mutex_);
    {
        const std::lock_guard links_lock(links_mutex_);
        links_.push_back(std::move(link));
        channel_count_ = links_.size();
    }
    determine_outbound_capacity();
}

void KivpSessionChannelBondingFilter::set_block_size(std::uint32_t bytes) {
    const std::lock_guard lock(mutex_);
    block_size_ = bytes;
    determine_outbound_capacity();
}

void KivpSessionChannelBondingFilter::set_buffer_size(std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    buffer_size_ = bytes;
    determine_outbound_capacity();
}

std::uint32_t KivpSessionChannelBondingFilter::get_outbound_capacity() const {
    const std::lock_guard lock(mutex_);
    return outbound_capacity_;
}

void KivpSessionChannelBondingFilter::determine_outbound_capacity() {
    if (block_size_ == 0 || buffer_size_ == 0)
        return;
    outbound_capacity_ = as_capacity(channel_count_ * buffer_size_ / block_size_ + 1);
    zelt_log_debug(kSource, "determine_outbound_capacity updated (bs=%u, bufs=%" PRIu64 ", channels=%zu, cap=%u)",
                   block_size_, buffer_size_, channel_count_, outbound_capacity_);
    session_.wake_sender();
}

void KivpSessionChannelBondingFilter::take_next_msgs(const BondedChannel& channel, MessageSlots& slots) {
    // A session whose start has failed must still be rid of its messages before it can end.
    if (!running_ && !session_.is_aborted())
        return;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock) {
        lock.lock();
        ++taking_waits_;
    }

    const bool refilled = outbound_.empty() && refill();
    while (has_msg_for(channel) && !slots[outbound_.front()->get_kind()]) {
        MessageRef<>& slot = slots[outbound_.front()->get_kind()];
        slot = std::move(outbound_.front());
        outbound_.pop_front();
        assign_sequence(*slot);
    }

    // The others must hear of a message that is left for them, and of the end of one that has held them up.
    if (!outbound_.empty() && is_window_full())
        ++window_waits_;
    else if (refilled ? !outbound_.empty() : !slots.empty())
        session_.wake_sender();
    if (slots.empty() && channel.can_send_header() && !is_run_done() && !session_.is_aborted())
        offer_nop(slots[MessageKind::kNop]);
}

/// False when the session has nothing to send.
bool KivpSessionChannelBondingFilter::refill() {
    MessageSlots taken;
    session_.take_next_msgs(taken);
    for (const MessageKind kind : kNumberingOrder) {
        if (taken[kind])
            outbound_.push_back(std::move(taken[kind]));
    }
    if (taken.end_of_stream) {
        const std::lock_guard lock(links_mutex_);
        for (const auto& link : links_)
            link->channel.set_eos_wait();
    }
    return !outbound_.empty();
}

/// Whether the channel may send the first message that waits.
bool KivpSessionChannelBondingFilter::has_msg_for(const BondedChannel& channel) {
    if (session_.is_aborted()) {
        // No acknowledgement will come, and a peer that has aborted listens on the primary channel alone.
        std::erase_if(outbound_,
                      [](const auto& message) { return !message->is_signal_message() && !message->is_nop(); });
        return !outbound_.empty() && !channel.is_secondary();
    }
    if (outbound_.empty() || is_window_full())
        return false;
    return outbound_.front()->is_data_chunk() ? channel.can_send_content() : channel.can_send_header();
}

void KivpSessionChannelBondingFilter::assign_sequence(msg::KivpMessage& message) {
    max_window_ = std::max(max_window_, next_sequence_ - window_base_);
    last_ack_sent_ = ordered_.get_next_sequence();
    message.set_message_sequence(next_sequence_++);
    message.set_message_sequence_aux(last_ack_sent_);
}

/// News for the peer's window passes even a full one of ours, or two full windows would wait for each other.
void KivpSessionChannelBondingFilter::offer_nop(MessageRef<>& slot) {
    const Clock::time_point now = Clock::now();
    const bool has_news = ordered_.get_next_sequence() != last_ack_sent_;
    const bool is_due = now - last_nop_time_ >= kNopInterval && (has_news || !is_window_full());
    if (!is_due && !is_ack_overdue())
        return;
    slot = msg::KivpNopMessage::create(msg::MessageLevel::kSession);
    assign_sequence(*slot);
    last_nop_time_ = now;
}

bool KivpSessionChannelBondingFilter::is_ack_overdue() const {
    return is_window_full() && ordered_.get_next_sequence() - last_ack_sent_ >= kAckBatch;
}

bool KivpSessionChannelBondingFilter::is_finished_for(const BondedChannel& channel) {
    if (is_marked())
        return true;
    if (!(channel.is_secondary() && session_.is_aborted()) && !session_.can_close_transport())
        return false;
    const std::lock_guard lock(mutex_);
    return !has_msg_for(channel);
}

/// The session wakes one thread. So one idle channel waits there, and the others wait for that one.
void KivpSessionChannelBondingFilter::wait_for_op(Link& link, microseconds longest) {
    std::unique_lock lock(links_mutex_);
    if (link.watches_seen == watches_ended_) {
        if (session_watched_) {
            watch_ended_.wait_for(lock, longest, [&] { return link.watches_seen != watches_ended_; });
        } else {
            session_watched_ = true;
            lock.unlock();
            session_.wait_for_op(longest);
            lock.lock();
            session_watched_ = false;
            ++watches_ended_;
            watch_ended_.notify_all();
        }
    }
    link.watches_seen = watches_ended_;
}

void KivpSessionChannelBondingFilter::push_inbound(MessageRef<> message) {
    const bool numbered = message->has_message_sequence();
    if (!numbered && !message->is_signal_message())
        throw KivpException(kSource, "A message without a sequence was received on a bonded channel.");
    const std::uint32_t ack = message->get_message_sequence_aux();
    try {
        if (!numbered)
            aborts_.push(message);
        else if (!ordered_.push(message))
            throw KivpException(kSource, "A message with an old or duplicate sequence was received.");
    } catch (const zelt::_rt::ZeltIllegalStateException&) {
        // The delivery has ended, and with it the session.
    }
    ++arrivals_;
    arrived_.notify();
    if (numbered)
        take_ack(ack);
}

void KivpSessionChannelBondingFilter::take_ack(std::uint32_t ack) {
    const std::lock_guard lock(mutex_);
    // One that a faster channel has overtaken wraps round, and so looks like one for messages that were never sent.
    if (ack - window_base_ > next_sequence_ - window_base_)
        return;
    const bool was_full = is_window_full();
    window_base_ = ack;
    if (was_full && !is_window_full())
        session_.wake_sender();
}

void KivpSessionChannelBondingFilter::wait_until_delivered() {
    const std::uint64_t arrivals = arrivals_;
    std::unique_lock lock(links_mutex_);
    while (arrivals_settled_ < arrivals && is_running() && !is_stop_requested())
        settled_.wait_for(lock, kLongestWait);
}

void KivpSessionChannelBondingFilter::run() {
    running_ = true;
    session_.wake_sender();
    zelt_log_debug(kSource, "run ...");
    try {
        deliver_msgs();
    } catch (const transport::io::KivtIOException&) {
        report_current_exception(kSource);
        fail_channels(reason::kTransportFailed);
    } catch (...) {
        report_current_exception(kSource);
        fail_channels(reason::kInternalError);
    }
    set_run_done();
    finish_channels();

    const std::lock_guard lock(mutex_);
    zelt_log_debug(kSource, "run finished (maxWin=%u, waitCountOnWin=%" PRIu64 ", waitCountOnUpdatingSeq=%" PRIu64 ").",
                   max_window_, window_waits_, taking_waits_);
    zelt_log_debug(kSource, "run done.");
}

void KivpSessionChannelBondingFilter::deliver_msgs() {
    while (!is_marked()) {
        // Both before the look at the queue, which then has all that they stand for.
        const bool is_last_look = is_stop_requested() || have_all_channels_ended();
        const std::uint64_t arrivals = arrivals_;
        if (deliver_next_msg())
            continue;
        if (is_last_look)
            return;
        {
            const std::lock_guard lock(links_mutex_);
            arrivals_settled_ = arrivals;
        }
        settled_.notify_all();
        arrived_.wait_for(kLongestWait);
    }
}

bool KivpSessionChannelBondingFilter::deliver_next_msg() {
    MessageRef<> message = ordered_.pop();
    if (!message && !(message = aborts_.pop()))
        return false;
    if (const std::lock_guard lock(mutex_); is_ack_overdue())
        session_.wake_sender();
    session_.notify_msg(*message);
    return true;
}

void KivpSessionChannelBondingFilter::fail_channels(Reason reason) noexcept {
    for (std::size_t i = 0; Link* const link = find_link(i); ++i)
        link->channel.on_run_failed(reason);
}

void KivpSessionChannelBondingFilter::finish_channels() noexcept {
    try {
        ordered_.shutdown();
        aborts_.clear();
        settled_.notify_all();
        session_.on_end_of_receiving();
    } catch (...) {
        report_current_exception(kSource);
    }
}

void KivpSessionChannelBondingFilter::wake() noexcept {
    arrived_.notify();
    settled_.notify_all();
    session_.wake_sender();
}

void KivpSessionChannelBondingFilter::on_channel_joined(const BondedChannel& channel) {
    const std::lock_guard lock(links_mutex_);
    for (const auto& link : links_) {
        if (&link->channel == &channel)
            link->end_input();
    }
}

void KivpSessionChannelBondingFilter::on_channel_failure(Reason reason) noexcept {
    if (failed_.exchange(true))
        return;
    stop_and_mark();
    for (std::size_t i = 0; Link* const link = find_link(i); ++i)
        link->channel.on_transport_failure(reason, BondedChannel::FailedChannel::kAnother);
}

bool KivpSessionChannelBondingFilter::have_all_channels_ended() const {
    const std::lock_guard lock(links_mutex_);
    return std::ranges::all_of(links_, [](const auto& link) { return link->ended.load(); });
}

/// For a walk over the channels that holds no lock, since they call back.
KivpSessionChannelBondingFilter::Link* KivpSessionChannelBondingFilter::find_link(std::size_t index) const {
    const std::lock_guard lock(links_mutex_);
    return index < links_.size() ? links_[index].get() : nullptr;
}

}  // namespace _kiv::proto::filter
