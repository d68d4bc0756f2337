#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iterator>
#include <limits>
#include <mutex>
#include <vector>

#include "runtime/core/adaptive_mutex.h"
#include "runtime/core/wakeup.h"

namespace _kiv::driver {

/// The longest that a driver's thread waits for room before it looks whether the operation was aborted.
inline constexpr std::chrono::milliseconds kAbortCheckInterval{16};

/// First in, first out, between threads. The items are handles, so a null one stands for "none".
template <class Item>
class BoundedQueue {
public:
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

    /// The consumer, if given, is woken by every offer.
    explicit BoundedQueue(std::size_t capacity, zelt::Wakeup* consumer = nullptr)
        : capacity_(capacity), consumer_(consumer) {}

    void set_capacity(std::size_t capacity) {
        const std::lock_guard lock(mutex_);
        capacity_ = capacity;
        changed_.notify_all();
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return items_.size();
    }
    bool empty() const { return size() == 0; }

    /// False when the queue is full.
    [[nodiscard]] bool offer(Item item) {
        {
            const std::lock_guard lock(mutex_);
            if (room() == 0)
                return false;
            items_.push_back(std::move(item));
        }
        announce_offer();
        return true;
    }

    /// Takes as many as fit from the front of `items`, under one lock. True when none is left.
    [[nodiscard]] bool offer_all(std::vector<Item>& items) {
        if (items.empty())
            return true;
        {
            const std::lock_guard lock(mutex_);
            transfer(items, items_, room());
        }
        announce_offer();
        return items.empty();
    }

    Item poll() {
        const std::lock_guard lock(mutex_);
        if (items_.empty())
            return nullptr;
        Item item = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return item;
    }

    /// Appends the oldest items to `into`, under one lock, and returns how many.
    std::size_t poll_all(std::vector<Item>& into, std::size_t limit = kUnlimited) {
        const std::lock_guard lock(mutex_);
        const std::size_t count = transfer(items_, into, limit);
        changed_.notify_all();
        return count;
    }

    // Each tells whether what it waited for has come.
    bool wait_for_room(std::chrono::nanoseconds timeout = kAbortCheckInterval) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return room() != 0; });
    }
    bool wait_for_item(std::chrono::nanoseconds timeout = kAbortCheckInterval) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return !items_.empty(); });
    }

private:
    template <class From, class To>
    static std::size_t transfer(From& from, To& to, std::size_t limit) {
        const std::size_t count = std::min(from.size(), limit);
        const auto end = from.begin() + static_cast<std::ptrdiff_t>(count);
        std::move(from.begin(), end, std::back_inserter(to));
        from.erase(from.begin(), end);
        return count;
    }

    std::size_t room() const noexcept { return capacity_ - std::min(capacity_, items_.size()); }

    void announce_offer() noexcept {
        changed_.notify_all();
        if (consumer_)
            consumer_->notify();
    }

    mutable zelt::AdaptiveMutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    std::size_t capacity_;
    zelt::Wakeup* const consumer_;
};

}  // namespace _kiv::driver
