#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "runtime/core/thread.h"

namespace _kiv::util {

/// Owns the one worker thread of an object that is its own runnable. Any thread may stop or join it, and exactly one
/// does the joining. The owner calls `teardown` in its destructor, on another thread than the managed one.
///
/// A stop never interrupts the thread, but it ends the waits made through this class. To end any other kind of wait,
/// the runnable keeps a `std::stop_callback` on `get_stop_token()` that wakes it.
class KivuThreadManager {
public:
    KivuThreadManager() = default;
    KivuThreadManager(const KivuThreadManager&) = delete;
    KivuThreadManager& operator=(const KivuThreadManager&) = delete;
    ~KivuThreadManager();

    /// Once in a manager's life: a second call throws `ZeltIllegalStateException`.
    void start(zelt::_rt::ZeltRunnable& runnable, std::string name);
    /// Asks a running thread to stop, and does nothing before `start` or after `join`. The stop callbacks run on the
    /// calling thread, which must therefore not hold a mutex that they take.
    void stop();
    /// Returns once the thread has ended, whoever joins it; at once when called by the thread itself.
    void join();
    /// `stop`, then `join`.
    void teardown();

    bool is_stop_requested() const noexcept { return stop_source_.stop_requested(); }
    std::stop_token get_stop_token() const noexcept { return stop_source_.get_token(); }

    /// Sleeps until the time is up (true) or the stop is requested (false).
    bool sleep_for(std::chrono::nanoseconds duration) const;

    /// Waits until `ready()` holds, the time is up or the stop is requested, and returns `ready()`.
    template <class Predicate>
    bool wait_for(std::condition_variable_any& condition, std::unique_lock<std::mutex>& lock,
                  std::chrono::nanoseconds timeout, Predicate ready) const {
        return condition.wait_for(lock, get_stop_token(), timeout, std::move(ready));
    }

private:
    enum class Edge { kBegin, kEnd };

    void request_stop();
    /// True when the caller is the one to join.
    bool try_join();
    bool _is_myself() const;
    void join_thread();
    void log_step(const char* step, Edge edge) const;

    mutable std::mutex mutex_;
    std::condition_variable joined_;
    std::unique_ptr<zelt::_rt::ZeltThread> thread_;
    std::stop_source stop_source_;
    bool joining_ = false;
    bool finished_ = false;
    std::string name_;
};

}  // namespace _kiv::util
