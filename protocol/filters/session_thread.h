#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "product/services/thread_manager.h"

namespace _kiv::proto::filter {

/// Every wait of a session's threads is ended by its event. This is how soon one looks again all the same, for the
/// timers that are kept by polling: the keep-alive, the idle time-out and the throughput samples.
inline constexpr std::chrono::microseconds kLongestWait{64'000};

/// The limit for a wait for work: short just after there was some, and so long in the end that idling costs nothing.
class IdleWait {
public:
    std::chrono::microseconds next() noexcept { return std::exchange(limit_, std::min(2 * limit_, kLongestWait)); }
    void reset() noexcept { limit_ = kFirst; }

private:
    static constexpr std::chrono::microseconds kFirst{1'000};

    std::chrono::microseconds limit_ = kFirst;
};

/// Base of the parts of a session that run on a thread of their own. Any thread may stop or join one. The final class
/// calls `teardown` in its destructor.
class SessionThread : public zelt::_rt::ZeltRunnable {
public:
    struct Names {
        const char* source;        ///< The qualified class name, after which the thread is named too.
        const char* start_failed;  ///< Logged before the exception's text.
    };

    void start();
    /// A request, which a thread that still has messages to pass on may put off.
    void stop();
    /// Ends the thread at its next round, whatever is left.
    void stop_and_mark();
    void join() { thread_.join(); }
    bool is_run_done() const noexcept { return run_done_; }
    bool is_running() const noexcept { return started_ && !run_done_; }

    /// Has the thread look at its conditions again.
    virtual void wake() noexcept = 0;

protected:
    explicit SessionThread(const Names& names) noexcept : names_(names) {}

    const char* source() const noexcept { return names_.source; }
    bool is_stop_requested() const noexcept { return thread_.is_stop_requested(); }
    bool is_marked() const noexcept { return marked_; }
    void set_run_done() noexcept { run_done_ = true; }
    void teardown();

private:
    Names names_;
    std::atomic<bool> started_ = false;
    std::atomic<bool> marked_ = false;
    std::atomic<bool> run_done_ = false;
    util::KivuThreadManager thread_;
};

}  // namespace _kiv::proto::filter
