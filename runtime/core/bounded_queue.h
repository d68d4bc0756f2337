#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/core/adaptive_mutex.h"
#include "runtime/core/wakeup.h"

namespace zelt {

/// A queue is full once it holds at least `count` items and at least `bytes` bytes: with one of them 0, the other alone
/// is the bound, and with both 0 the queue takes nothing.
struct QueueCapacity {
    std::size_t count = 0;
    std::uint64_t bytes = 0;
};

/// What an item adds to the bytes of a queue that counts only its items.
struct Weightless {
    template <class Item>
    constexpr std::uint64_t operator()(const Item&) const noexcept {
        return 0;
    }
};

/// First in, first out, between threads, bounded by a `QueueCapacity`. The items are handles, so that a null one
/// stands for "none"; `Weigh` tells the bytes of one as it enters. Any thread may call any operation. Offers and polls
/// never wait, and signal only a thread that waits; each wait has a time-out and tells whether what it waited for has
/// come, so that the caller loops over its own conditions too. The queue outlives every call made on it.
template <class Item, class Weigh = Weightless>
class BoundedQueue {
public:
    static constexpr QueueCapacity kUnlimited{std::numeric_limits<std::size_t>::max(), 0};

    struct Entry {
        Item item;
        std::uint64_t bytes = 0;
    };

    /// The consumer, if given, is woken by every offer that takes an item, for a thread that waits on more than this
    /// queue.
    explicit BoundedQueue(QueueCapacity capacity, Wakeup* consumer = nullptr)
        : capacity_(capacity), consumer_(consumer) {}
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;
    ~BoundedQueue() = default;

    void set_capacity(QueueCapacity capacity) {
        std::unique_lock<std::mutex> lock(mutex_);
        capacity_ = capacity;
        signal_room(lock);
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return entries_.size();
    }
    bool empty() const { return size() == 0; }
    /// What `Weigh` gave for the items that are in the queue now.
    std::uint64_t bytes() const {
        const std::lock_guard lock(mutex_);
        return bytes_;
    }
    bool is_closed() const {
        const std::lock_guard lock(mutex_);
        return closed_;
    }

    /// Takes the item out of `item`, or leaves it there and answers false when the queue is full or closed.
    [[nodiscard]] bool offer(Item& item) {
        const std::uint64_t bytes = weigh_(item);
        std::unique_lock<std::mutex> lock(mutex_);
        if (closed_ || is_full())
            return false;
        append(std::move(item), bytes);
        signal_item(lock);
        return true;
    }
    /// The same for an item that the caller does not keep.
    [[nodiscard]] bool offer(Item&& item) { return offer(item); }

    /// Takes as many as fit from the front of `items`, under one lock. True when none is left.
    [[nodiscard]] bool offer_all(std::vector<Item>& items) {
        if (items.empty())
            return true;
        std::size_t taken = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (; taken < items.size() && !closed_ && !is_full(); ++taken) {
                const std::uint64_t bytes = weigh_(items[taken]);
                append(std::move(items[taken]), bytes);
            }
            if (taken != 0)
                signal_item(lock);
        }
        items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(taken));
        return items.empty();
    }

    /// The oldest item, or null when there is none.
    Item poll() { return std::move(poll_entry().item); }

    /// The oldest item with the bytes that it was counted with, or a null item.
    Entry poll_entry() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (entries_.empty())
            return {};
        Entry entry = std::move(entries_.front());
        entries_.pop_front();
        bytes_ -= entry.bytes;
        signal_room(lock);
        return entry;
    }

    /// Appends the oldest items to `into`, under one lock, and returns how many.
    std::size_t poll_all(std::vector<Item>& into, std::size_t limit = kUnlimited.count) {
        std::unique_lock<std::mutex> lock(mutex_);
        const std::size_t count = std::min(entries_.size(), limit);
        if (count == 0)
            return 0;
        const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(count);
        for (auto entry = entries_.begin(); entry != end; ++entry) {
            bytes_ -= entry->bytes;
            into.push_back(std::move(entry->item));
        }
        entries_.erase(entries_.begin(), end);
        signal_room(lock);
        return count;
    }

    bool wait_for_item(std::chrono::nanoseconds timeout) {
        return wait(item_, waiting_for_item_, item_notice_, timeout, [this] { return !entries_.empty(); });
    }
    bool wait_for_room(std::chrono::nanoseconds timeout) {
        return wait(room_, waiting_for_room_, room_notice_, timeout, [this] { return !closed_ && !is_full(); });
    }
    bool wait_until_empty(std::chrono::nanoseconds timeout) {
        return wait(room_, waiting_for_room_, room_notice_, timeout, [this] { return entries_.empty(); });
    }

    /// Ends the current or, when there is none, the next wait on each side: the one for an item, and the one for room
    /// or for an empty queue.
    void wake() noexcept {
        std::unique_lock<std::mutex> lock(mutex_);
        item_notice_ = room_notice_ = true;
        const bool item_waiter = waiting_for_item_ != 0;
        const bool room_waiter = waiting_for_room_ != 0;
        lock.unlock();
        if (item_waiter)
            item_.notify_all();
        if (room_waiter)
            room_.notify_all();
    }

    /// Drops the items, refuses all further ones and wakes both sides once. Nothing opens the queue again.
    void close() {
        std::deque<Entry> dropped;
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
            dropped.swap(entries_);
            bytes_ = 0;
        }
        wake();
    }

    /// Counts the items that are in the queue as weighing nothing, and the capacity as 0, for an owner that starts
    /// its accounting again.
    void clear_counters() {
        const std::lock_guard lock(mutex_);
        for (Entry& entry : entries_)
            entry.bytes = 0;
        bytes_ = 0;
        capacity_ = {};
    }

private:
    bool is_full() const noexcept { return entries_.size() >= capacity_.count && bytes_ >= capacity_.bytes; }

    void append(Item&& item, std::uint64_t bytes) {
        entries_.push_back({std::move(item), bytes});
        bytes_ += bytes;
    }

    // The signals follow the unlock, so that a woken thread does not find the lock still taken.
    void signal_item(std::unique_lock<std::mutex>& lock) noexcept {
        const bool waiter = waiting_for_item_ != 0;
        lock.unlock();
        if (waiter)
            item_.notify_all();
        if (consumer_)
            consumer_->notify();
    }
    void signal_room(std::unique_lock<std::mutex>& lock) noexcept {
        const bool waiter = waiting_for_room_ != 0;
        lock.unlock();
        if (waiter)
            room_.notify_all();
    }

    template <class Ready>
    bool wait(std::condition_variable& condition, unsigned& waiting, bool& notice, std::chrono::nanoseconds timeout,
              Ready ready) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting;
        condition.wait_for(lock, timeout, [&] { return ready() || std::exchange(notice, false); });
        --waiting;
        return ready();
    }

    mutable AdaptiveMutex mutex_;
    std::condition_variable item_;
    std::condition_variable room_;
    std::deque<Entry> entries_;
    std::uint64_t bytes_ = 0;
    QueueCapacity capacity_;
    unsigned waiting_for_item_ = 0;
    unsigned waiting_for_room_ = 0;
    bool item_notice_ = false;
    bool room_notice_ = false;
    bool closed_ = false;
    [[no_unique_address]] Weigh weigh_;
    Wakeup* const consumer_;
};

}  // namespace zelt
