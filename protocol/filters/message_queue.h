#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "protocol/messages/message_queue.h"

namespace _kiv::proto::filter {

/// Carries messages from one thread of a pipeline to the next, in order. The bound is soft: it is full only with both
/// many messages and many bytes. Any thread may call it.
class KivpFilterMessageQueue : private msg::MessageQueue {
public:
    static constexpr zelt::QueueCapacity kFull{.count = 64, .bytes = 16 * 1024 * 1024};

    KivpFilterMessageQueue() : BoundedQueue(kFull) {}

    /// Takes the message, or leaves it and returns false when full. Throws `ZeltIllegalStateException` once cleared.
    bool push(msg::MessageRef<>& message);
    /// Null when empty.
    msg::MessageRef<> pop() { return poll(); }
    std::size_t get_count() const { return size(); }
    /// Drops the messages and refuses all further ones.
    void clear() { close(); }

    // These may return early; the caller looks again.
    void wait_for_msg(std::chrono::microseconds longest) { wait_for_item(longest); }
    void wait_for_space(std::chrono::microseconds longest) { wait_for_room(longest); }
    using BoundedQueue::wait_until_empty;
    /// Ends the current or the next wait on both sides.
    using BoundedQueue::wake;
};

/// Collects the messages of bonded channels and gives them out by their message sequence, without a gap. Any thread
/// may call it.
class KivpFilterMessageOrderedQueue {
public:
    /// Takes the message, or leaves it and returns false when its number is taken, past, or too far ahead. Throws
    /// `ZeltIllegalStateException` once shut down.
    bool push(msg::MessageRef<>& message);
    /// Null until the message with the next number is there.
    msg::MessageRef<> pop();
    std::size_t get_count() const;
    static constexpr std::uint32_t get_capacity() noexcept { return INT32_MAX; }
    std::uint32_t get_next_sequence() const;
    /// Before the first message.
    void set_next_sequence(std::uint32_t sequence);
    /// Drops the messages and refuses all further ones.
    void shutdown();

    // A shutdown ends these too.
    void wait_for_msg(std::chrono::microseconds longest);
    void wait_for_space(std::chrono::microseconds longest);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<std::uint32_t, msg::MessageRef<>> messages_;
    std::uint32_t next_sequence_ = 0;
    bool open_ = true;
};

}  // namespace _kiv::proto::filter
