/*
 * Two ways to hand messages from one thread to another. The plain queue builds on a bounded base
 * queue; the ordered one keeps its messages in a map by sequence number, under one mutex, and
 * releases only the next number. A push that returns false leaves the message with its caller, who
 * can wait for space and try again. After a clear or shutdown, push throws instead.
 */
#include "protocol/filters/message_queue.h"

#include "runtime/core/std/log.h"

namespace _kiv::proto::filter {
namespace {

using msg::MessageRef;
using std::chrono::microseconds;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltNullPointerException;

constexpr char kQueueSource[] = "_kiv::proto::filter::KivpFilterMessageQueue";
constexpr char kOrderedQueueSource[] = "_kiv::proto::filter::KivpFilterMessageOrderedQueue";

}  // namespace

bool KivpFilterMessageQueue::push(MessageRef<>& message) {
    if (!message)
        throw ZeltNullPointerException(kQueueSource);
    if (offer(message))
        return true;
    // A closed queue stays closed, so it refused the message for that.
    if (is_closed())
        throw ZeltIllegalStateException(kQueueSource);
    return false;
}

bool KivpFilterMessageOrderedQueue::push(MessageRef<>& message) {
    // With 5 next, number 4 gives 4 - 5 = 0xFFFFFFFF and is refused; with 0xFFFFFFFF next, number
    // 0 gives 1 and fits. A number already held leaves the message untouched, as `try_emplace`
    // moves only when it inserts.
    const std::uint32_t sequence = message->get_message_sequence();
    const std::lock_guard lock(mutex_);
    if (!open_)
        throw ZeltIllegalStateException(kOrderedQueueSource);
    // The numbers wrap, so one that is past looks very far ahead.
    if (sequence - next_sequence_ >= get_capacity() || !messages_.try_emplace(sequence, std::move(message)).second)
        return false;
    // Takers and pushers wait on the same condition, so waking just one thread could wake the
    // wrong side.
    changed_.notify_all();
    return true;
}

MessageRef<> KivpFilterMessageOrderedQueue::pop() {
    const std::lock_guard lock(mutex_);
    // With 7 next and only 8 and 9 held, this finds nothing and the caller gets null.
    auto next = messages_.extract(next_sequence_);
    if (!next)
        return nullptr;
    ++next_sequence_;
    changed_.notify_all();
    return std::move(next.mapped());
}

std::size_t KivpFilterMessageOrderedQueue::get_count() const {
    const std::lock_guard lock(mutex_);
    return messages_.size();
}

std::uint32_t KivpFilterMessageOrderedQueue::get_next_sequence() const {
    const std::lock_guard lock(mutex_);
    return next_sequence_;
}

void KivpFilterMessageOrderedQueue::set_next_sequence(std::uint32_t sequence) {
    const std::lock_guard lock(mutex_);
    next_sequence_ = sequence;
}

void KivpFilterMessageOrderedQueue::shutdown() {
    const std::lock_guard lock(mutex_);
    if (!messages_.empty())
        zelt_log_debug(kOrderedQueueSource, "shutdown messages_left (num=%u).",
                       static_cast<unsigned>(messages_.size()));
    // Changed under the lock, so a waiter either sees it in its predicate or gets the notification
    // below.
    open_ = false;
    next_sequence_ = 0;
    messages_.clear();
    changed_.notify_all();
}

void KivpFilterMessageOrderedQueue::wait_for_msg(microseconds longest) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, longest, [this] { return !open_ || messages_.contains(next_sequence_); });
}

void KivpFilterMessageOrderedQueue::wait_for_space(microseconds longest) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, longest, [this] { return !open_ || messages_.size() < get_capacity(); });
}

}  // namespace _kiv::proto::filter
