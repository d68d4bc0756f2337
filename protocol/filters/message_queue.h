#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "protocol/messages/message.h"
#include "runtime/core/wakeup.h"

namespace _kiv::proto::filter {

/// Carries messages from one thread of a pipeline to the next, in order. The bound is soft: it is full only with both
/// many messages and many bytes. Any thread may call it; a wait is woken for one thread on each side.
class KivpFilterMessageQueue {
public:
    static constexpr std::size_t kFullCount = 64;
    static constexpr std::uint64_t kFullBytes = 16 * 1024 * 1024;

    /// Takes the message, or leaves it and returns false when full. Throws `ZeltIllegalStateException` once cleared.
    bool push(msg::MessageRef<>& message);
    /// Null when empty.
    msg::MessageRef<> pop();
    std::size_t get_count() const;
    /// Drops the messages and refuses all further ones.
    void clear();

    // These may return early; the caller looks again.
    void wait_for_msg(std::chrono::microseconds longest);
    void wait_for_space(std::chrono::microseconds longest);
    void wait_until_empty(std::chrono::microseconds longest);
    /// Ends the current or the next wait on both sides.
    void wake() noexcept;

private:
    struct Entry {
        msg::MessageRef<> message;
        std::uint32_t length;
    };

    bool is_full() const noexcept { return entries_.size() >= kFullCount && queued_bytes_ >= kFullBytes; }

    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    std::uint64_t queued_bytes_ = 0;
    bool open_ = true;
    zelt::Wakeup pushed_;
    zelt::Wakeup popped_;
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
