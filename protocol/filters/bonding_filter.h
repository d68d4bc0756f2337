#pragma once

// Several channels carry one stream. Each message is numbered as a channel takes it, and says how many of the peer's
// have been delivered; the other side restores the order:
//
//     session -> bonding filter -> link -> first sending stage of whichever channel asks first
//     session <- bonding filter <- link <- last receiving stage of every channel

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "product/services/ipc/shared_data.h"
#include "protocol/filters/links.h"
#include "protocol/filters/message_queue.h"
#include "protocol/filters/session_thread.h"

namespace _kiv::proto::filter {

/// The session as its bonding filter sees it.
class BondedSession {
public:
    virtual ~BondedSession() = default;

    virtual std::size_t take_next_msgs(msg::MessageSlots& slots) = 0;
    /// For one thread at a time, which `wake_sender` wakes.
    virtual void wait_for_op(std::chrono::microseconds longest) = 0;
    virtual void wake_sender() noexcept = 0;
    virtual void notify_msg(msg::KivpMessage& message) = 0;
    virtual void on_end_of_receiving() = 0;
    virtual bool can_close_transport() = 0;
    virtual bool is_aborted() const = 0;
};

/// A channel as the bonding filter sees it.
class BondedChannel : public StageFailureHandler {
public:
    enum class FailedChannel { kThis, kAnother };

    virtual bool is_secondary() const noexcept = 0;
    /// Whether it carries every kind but data chunks.
    virtual bool can_send_header() const noexcept = 0;
    virtual bool can_send_content() const noexcept = 0;

    /// Puts the two in the session's place at the ends of its chains, before its threads start.
    virtual void set_chbond_filter(MessageSource& source, MessageSink& sink) = 0;
    virtual void set_eos_wait() = 0;
    virtual void on_transport_failure(Reason reason, FailedChannel which) noexcept = 0;
};

/// Joins the channels of a session into one ordered stream, which its thread delivers. The session handler owns it,
/// and ends this thread and those of all the channels before it destroys any of them. Any thread may call it.
class KivpSessionChannelBondingFilter final
    : public SessionThread,
      public ipc::RefusesTransfer<"_kiv::proto::filter::KivpSessionChannelBondingFilter"> {
public:
    /// For the filters made from now on: until they know their sizes, their window is one message for each MiB.
    static void set_outbound_capacity(std::uint64_t bytes);

    static std::unique_ptr<KivpSessionChannelBondingFilter> create(BondedSession& session) {
        return std::make_unique<KivpSessionChannelBondingFilter>(session);
    }

    explicit KivpSessionChannelBondingFilter(BondedSession& session);
    ~KivpSessionChannelBondingFilter() override;

    /// Numbers both directions from here instead of 0. Both sides must do so alike, before they add a channel.
    void set_first_sequence(std::uint32_t sequence);
    /// Links the channel's stages. They are given nothing to send until this thread runs.
    void add_channel(BondedChannel& channel);

    // Once both are known, the window is what the channels' buffers hold in blocks.
    void set_block_size(std::uint32_t bytes);
    void set_buffer_size(std::uint64_t bytes);
    /// How many messages may be on their way unacknowledged.
    std::uint32_t get_outbound_capacity() const;

    void on_channel_joined(const BondedChannel& channel);
    /// The stream cannot go on with a gap in it: the first failure ends the delivery and every channel.
    void on_channel_failure(Reason reason) noexcept;

    /// Ends when every channel has, or at a stop, but not before it has delivered all that is in order.
    void run() override;
    void wake() noexcept override;

private:
    class Link;
    using Clock = std::chrono::steady_clock;

    // Sending.
    void take_next_msgs(const BondedChannel& channel, msg::MessageSlots& slots);
    bool is_finished_for(const BondedChannel& channel);
    void wait_for_op(Link& link, std::chrono::microseconds longest);

    // Its steps under the mutex.
    bool refill();
    bool has_msg_for(const BondedChannel& channel);
    void assign_sequence(msg::KivpMessage& message);
    void offer_nop(msg::MessageRef<>& slot);
    void determine_outbound_capacity();
    bool is_window_full() const noexcept { return next_sequence_ - window_base_ >= outbound_capacity_; }
    bool is_ack_overdue() const;

    // Receiving.
    void push_inbound(msg::MessageRef<> message);
    void take_ack(std::uint32_t ack);
    void wait_until_delivered();
    void deliver_msgs();
    bool deliver_next_msg();
    void fail_channels(Reason reason) noexcept;
    void finish_channels() noexcept;

    bool have_all_channels_ended() const;
    Link* find_link(std::size_t index) const;

    BondedSession& session_;

    /// Held while the session is asked for messages, so that they are numbered in the order in which it gave them.
    mutable std::mutex mutex_;
    /// Taken from the session but not numbered yet, for want of room in the window or of a channel for their kind.
    std::deque<msg::MessageRef<>> outbound_;
    std::uint32_t next_sequence_ = 0;
    std::uint32_t window_base_ = 0;
    std::uint32_t last_ack_sent_ = 0;
    Clock::time_point last_nop_time_ = Clock::now();
    std::uint32_t outbound_capacity_;
    std::size_t channel_count_ = 0;
    std::uint32_t block_size_ = 0;
    std::uint64_t buffer_size_ = 0;
    std::uint32_t max_window_ = 0;
    std::uint64_t window_waits_ = 0;
    std::uint64_t taking_waits_ = 0;

    KivpFilterMessageOrderedQueue ordered_;
    /// A channel writes an abort straight to its transport, without a number.
    KivpFilterMessageQueue aborts_;
    std::atomic<std::uint64_t> arrivals_ = 0;
    zelt::Wakeup arrived_;
    std::atomic<bool> running_ = false;
    std::atomic<bool> failed_ = false;

    /// May be taken under the other mutex. It guards what follows. Links are never removed.
    mutable std::mutex links_mutex_;
    std::vector<std::unique_ptr<Link>> links_;
    /// The arrivals of which nothing more could be delivered.
    std::uint64_t arrivals_settled_ = 0;
    std::condition_variable settled_;
    bool session_watched_ = false;
    std::uint64_t watches_ended_ = 0;
    std::condition_variable watch_ended_;
};

}  // namespace _kiv::proto::filter
