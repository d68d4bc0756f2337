#pragma once

#include <atomic>
#include <cstdint>

#include "protocol/messages/message_queue.h"
#include "transport/end_point.h"

namespace _kiv::transport {

/// One direction of a loopback pair: messages in order, bounded by their encoded size. Thread-safe.
class KivtLocalLoopbackQueue : private proto::msg::MessageQueue {
public:
    /// The message, and its encoded length when it was pushed.
    using Entry = BoundedQueue::Entry;

    /// A new queue has none and takes nothing.
    KivtLocalLoopbackQueue() : BoundedQueue({}) {}

    void set_capacity(std::uint64_t bytes) { BoundedQueue::set_capacity({.bytes = bytes}); }
    using BoundedQueue::clear_counters;

    /// False when the queue is full. One that is not takes a message of any size. Envelopes are refused.
    bool push(proto::msg::KivpMessage& message);
    /// Without a message when the queue is empty.
    Entry pop() { return poll_entry(); }

    // These wait for a moment at most; the caller tries again.
    void wait_not_full();
    void wait_not_empty();
};

/// The end point for a peer in the same process. The messages themselves change hands, so there is nothing to
/// compress, encrypt, limit, time out or close.
class KivtLocalLoopback final : public KivtEndPoint {
public:
    KivtLocalLoopback(KivtLocalLoopbackQueue& out_queue, KivtLocalLoopbackQueue& in_queue)
        : out_queue_(out_queue), in_queue_(in_queue) {}

    void send_msg(proto::msg::KivpMessage& message) override;
    /// Does not wait, and never reports an end of the stream.
    Received receive_message() override;
    /// Returns when there is a message to receive, or after a moment without one.
    void wait_for_message() { in_queue_.wait_not_empty(); }
    proto::msg::MessageRef<proto::msg::KivpSignalMessage> abort(proto::Reason reason) override;

    void close() override {}
    void close_if(bool, CloseOptions) override {}
    void set_bwmgt(const BandwidthSettings&) override {}
    BandwidthSettings get_bwmgt() const override { return {}; }
    void set_timeout(std::uint32_t, std::uint32_t) override {}
    std::uint32_t get_timeout() const override { return 0; }
    void set_short_recv_timeout() override {}
    void set_timeout_monitor_sending(bool) override {}
    bool get_timeout_monitor_sending() const override { return false; }
    void set_signal_handling(bool) override {}
    bool get_signal_handling() const override { return false; }
    void set_xarn_congestion(std::int32_t) override {}
    std::int64_t get_xarn_creation_value() const override;

    std::int64_t get_elapsed_usec() const override { return time_since(start_time_).count(); }
    std::uint64_t get_tx_bytes() const override { return tx_bytes_; }
    std::uint64_t get_rx_bytes() const override { return rx_bytes_; }
    double get_avg_tx_throughput() const override { return throughput_of(tx_bytes_, time_since(start_time_)); }
    double get_avg_rx_throughput() const override { return throughput_of(rx_bytes_, time_since(start_time_)); }
    RecentThroughput get_send_channel_throughput(std::chrono::microseconds) const override { return {}; }
    RecentThroughput get_recv_channel_throughput(std::chrono::microseconds) const override { return {}; }

private:
    proto::msg::MessageRef<> receive_expected(proto::msg::MessageKind kind, const char* complaint) override;

    KivtLocalLoopbackQueue& out_queue_;
    KivtLocalLoopbackQueue& in_queue_;
    const Clock::time_point start_time_ = Clock::now();
    std::atomic<std::uint64_t> tx_bytes_ = 0;
    std::atomic<std::uint64_t> rx_bytes_ = 0;
};

/// Two loopback end points, each receiving what the other sends.
class LocalLoopbackPair {
public:
    LocalLoopbackPair();

    KivtLocalLoopback& get_end_point() noexcept { return first_; }
    KivtLocalLoopback& get_peer() noexcept { return second_; }

private:
    KivtLocalLoopbackQueue outward_;
    KivtLocalLoopbackQueue homeward_;
    KivtLocalLoopback first_{outward_, homeward_};
    KivtLocalLoopback second_{homeward_, outward_};
};

}  // namespace _kiv::transport
