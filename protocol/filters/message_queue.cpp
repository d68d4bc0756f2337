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
    const std::uint32_t length = message->get_encoded_length();
    {
        const std::lock_guard lock(mutex_);
        if (!open_)
            throw ZeltIllegalStateException(kQueueSource);
        if (is_full())
            return false;
        entries_.push_back({std::move(message), length});
        queued_bytes_ += length;
    }
    pushed_.notify();
    return true;
}

MessageRef<> KivpFilterMessageQueue::pop() {
    std::unique_lock lock(mutex_);
    if (entries_.empty())
        return nullptr;
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    queued_bytes_ -= entry.length;
    lock.unlock();
    popped_.notify();
    return std::move(entry.message);
}

std::size_t KivpFilterMessageQueue::get_count() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

void KivpFilterMessageQueue::clear() {
    {
        const std::lock_guard lock(mutex_);
        open_ = false;
        entries_.clear();
        queued_bytes_ = 0;
    }
    wake();
}

void KivpFilterMessageQueue::wait_for_msg(microseconds longest) {
    if (get_count() == 0)
        pushed_.wait_for(longest);
}

void KivpFilterMessageQueue::wait_for_space(microseconds longest) {
    if (const std::lock_guard lock(mutex_); !is_full())
        return;
    popped_.wait_for(longest);
}

void KivpFilterMessageQueue::wait_until_empty(microseconds longest) {
    if (get_count() != 0)
        popped_.wait_for(longest);
}

void KivpFilterMessageQueue::wake() noexcept {
    pushed_.notify();
    popped_.notify();
}

bool KivpFilterMessageOrderedQueue::push(MessageRef<>& message) {
    const std::uint32_t sequence = message->get_message_sequence();
    const std::lock_guard lock(mutex_);
    if (!open_)
        throw ZeltIllegalStateException(kOrderedQueueSource);
    // The numbers wrap, so one that is past looks very far ahead.
    if (sequence - next_sequence_ >= get_capacity() || !messages_.try_emplace(sequence, std::move(message)).second)
        return false;
    changed_.notify_all();
    return true;
}

MessageRef<> KivpFilterMessageOrderedQueue::pop() {
    const std::lock_guard lock(mutex_);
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
