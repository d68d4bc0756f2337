#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/messages/message_kind.h"
#include "runtime/core/bytes.h"

namespace _kiv::proto {

namespace msg {
class KivpMessage;
}

// The counters of one kind of message, in the order in which they are printed.
enum class SenderCounter : std::size_t { kReserved, kTaken, kSent, kFailed, kEnd };
enum class ReceiverCounter : std::size_t { kReceived, kHandled, kReserved, kEnd };

/// Counts by kind of message, for any number of threads; a copy is a snapshot. File sync messages and NOPs count 0.
template <class Counter>
class MessageCounters {
public:
    MessageCounters() = default;
    MessageCounters(const MessageCounters& other) noexcept { other.copy_to(*this); }
    MessageCounters& operator=(const MessageCounters& other) noexcept {
        other.copy_to(*this);
        return *this;
    }

    void add(msg::MessageKind kind, Counter counter, std::uint64_t amount) noexcept;
    std::uint64_t get(msg::MessageKind kind, Counter counter) const noexcept;
    void copy_to(MessageCounters& target) const noexcept;

    std::string to_string(std::string_view suffix = {}) const;
    /// Writes that as a line to standard output.
    void dump(std::string_view suffix = {}) const;

private:
    static constexpr std::size_t kKinds = 7;
    static constexpr auto kCounters = static_cast<std::size_t>(Counter::kEnd);

    std::array<std::atomic<std::uint64_t>, kKinds * kCounters> counts_{};
};

using KivpSenderStatistics = MessageCounters<SenderCounter>;
using KivpReceiverStatistics = MessageCounters<ReceiverCounter>;

/// What a session has sent and received, counted once as messages and once as the items that those carry.
struct SessionStatistics {
    void count(const msg::KivpMessage& message, SenderCounter counter) noexcept;
    void count(const msg::KivpMessage& message, ReceiverCounter counter) noexcept;
    /// Writes the four lines to standard output.
    void dump() const;

    KivpSenderStatistics sender_msgs;
    KivpSenderStatistics sender_items;
    KivpReceiverStatistics receiver_msgs;
    KivpReceiverStatistics receiver_items;
};

class KivpSessionUtility {
public:
    /// Fills a buffer of any length from the operating system.
    static void fill_random(zelt::MutableByteView buffer);
};

}  // namespace _kiv::proto
