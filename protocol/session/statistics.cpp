/*
 * Counts messages per kind, with several counters for each kind, and prints the totals as lines of
 * text. The table of counted kinds drives both halves: a kind's position in it is its row in the
 * flat counter array, and its label heads that row when printed. Each counted message goes into
 * two sets of counters, once as 1 and once as its number of items. Filling a buffer with random
 * bytes stands apart and shares no state with the counters.
 */
#include "protocol/session/statistics.h"

#include <algorithm>
#include <cstdio>

#include "protocol/messages/message.h"
#include "runtime/core/std/random.h"

namespace _kiv::proto {
namespace {

using msg::MessageKind;

struct CountedKind {
    MessageKind kind;
    const char* label;
};

constexpr CountedKind kCountedKinds[] = {
    {MessageKind::kRequest, "req"},        {MessageKind::kResponse, "resp"},    {MessageKind::kFileRequest, "freq"},
    {MessageKind::kFileResponse, "fresp"}, {MessageKind::kDataChunk, "dchunk"}, {MessageKind::kTextBlock, "tblock"},
    {MessageKind::kSignal, "sig"},
};

/// Beyond the table for a kind that is not counted.
std::size_t row_of(MessageKind kind) noexcept {
    // A kind that is not found yields the end of the table, so the result is 7, which callers must
    // test against kKinds before indexing.
    return static_cast<std::size_t>(std::ranges::find(kCountedKinds, kind, &CountedKind::kind) - kCountedKinds);
}

// The argument's type alone picks the word, so to_string can pass a value-initialised Counter.
constexpr const char* side_of(SenderCounter) noexcept {
    return "sender";
}
constexpr const char* side_of(ReceiverCounter) noexcept {
    return "receiver";
}

}  // namespace

template <class Counter>
void MessageCounters<Counter>::add(MessageKind kind, Counter counter, std::uint64_t amount) noexcept {
    // A miss in row_of equals the table's length, so the bounds tests hold only while kKinds has
    // that same value.
    static_assert(std::size(kCountedKinds) == kKinds);
    // For the sender, kSignal and kSent give 6 * 4 + 2 = slot 26. Relaxed order is enough, since
    // no other data is published through a counter.
    if (const std::size_t row = row_of(kind); row < kKinds)
        counts_[row * kCounters + static_cast<std::size_t>(counter)].fetch_add(amount, std::memory_order_relaxed);
}

template <class Counter>
std::uint64_t MessageCounters<Counter>::get(MessageKind kind, Counter counter) const noexcept {
    const std::size_t row = row_of(kind);
    return row < kKinds ? counts_[row * kCounters + static_cast<std::size_t>(counter)].load() : 0;
}

template <class Counter>
void MessageCounters<Counter>::copy_to(MessageCounters& target) const noexcept {
    // Each counter is read whole but on its own, so a copy taken during counting may hold one
    // counter's new value beside another's old one.
    for (std::size_t i = 0; i < counts_.size(); ++i)
        target.counts_[i] = counts_[i].load();
}

template <class Counter>
std::string MessageCounters<Counter>::to_string(std::string_view suffix) const {
    std::string line = std::string("Session statistics (").append(side_of(Counter{})).append(suffix).append(") :");
    // One iterator runs through all rows without being reset, which relies on the table order
    // being the row order. A line begins like "Session statistics (sender) : req 3/3/2/0 resp".
    auto count = counts_.begin();
    for (const CountedKind& counted : kCountedKinds) {
        line.append(" ").append(counted.label);
        for (std::size_t column = 0; column < kCounters; ++column)
            line.append(column == 0 ? " " : "/").append(std::to_string(*count++));
    }
    return line;
}

template <class Counter>
void MessageCounters<Counter>::dump(std::string_view suffix) const {
    std::puts(to_string(suffix).c_str());
}

// The member bodies are visible only here, so a further counter enum needs its own instantiation
// to link.
template class MessageCounters<SenderCounter>;
template class MessageCounters<ReceiverCounter>;

void SessionStatistics::count(const msg::KivpMessage& message, SenderCounter counter) noexcept {
    sender_msgs.add(message.get_kind(), counter, 1);
    sender_items.add(message.get_kind(), counter, message.get_count());
}

void SessionStatistics::count(const msg::KivpMessage& message, ReceiverCounter counter) noexcept {
    receiver_msgs.add(message.get_kind(), counter, 1);
    receiver_items.add(message.get_kind(), counter, message.get_count());
}

void SessionStatistics::dump() const {
    constexpr char kItems[] = ", multiple aware";
    sender_msgs.dump();
    sender_items.dump(kItems);
    receiver_msgs.dump();
    receiver_items.dump(kItems);
}

void KivpSessionUtility::fill_random(zelt::MutableByteView buffer) {
    using zelt::_rt::ErrorCode;
    using zelt::_rt::ZeltStdException;
    if (const int error = zelt_random_bytes(buffer); error != 0)
        zelt::_rt::throw_internal_error<ZeltStdException>("_kiv::proto::KivpSessionUtility", ErrorCode{error});
}

}  // namespace _kiv::proto
