#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zelt {

/// Lets any thread tell one consumer to look for work again. A notice given while the consumer is busy is kept for its
/// next wait, so "look, then wait" loses nothing. It takes no lock but its own, and so may be used under any other.
class Wakeup {
public:
    void notify() noexcept {
        if (pending_.exchange(true))
            return;
        // Once the lock is free, a consumer that looked before the notice is asleep and the signal reaches it.
        // Signalled under the lock, it would wake only to sleep again until the lock is free.
        { const std::lock_guard lock(mutex_); }
        notified_.notify_one();
    }

    /// Uses the notice up. False when none came in time.
    bool wait_for(std::chrono::nanoseconds timeout) {
        std::unique_lock lock(mutex_);
        return notified_.wait_for(lock, timeout, [this] { return pending_.exchange(false); });
    }

private:
    std::atomic<bool> pending_ = false;
    std::mutex mutex_;
    std::condition_variable notified_;
};

}  // namespace zelt
