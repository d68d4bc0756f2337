#pragma once

// What the engine needs of its surroundings: time, chance, threads, a log, and waits that work across processes.

#include <pthread.h>
#include <sys/types.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "runtime/core/descriptor.h"
#include "runtime/core/std/log.h"

namespace xarn {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;
using Duration = Clock::duration;

inline constexpr Time kNever = Time::max();

inline std::atomic<bool> verbose_log = false;

#define xarn_log_verbose(...) (::xarn::verbose_log ? zelt_log_always("xarn", __VA_ARGS__) : void())

/// Inside the engine a failure is a `std::system_error`; the calls of xarn_api.h turn it into `errno`.
[[noreturn]] void fail(int error);
/// Passes the result of a system call on, unless it is -1.
int checked(int result);

std::uint64_t random_number();
timespec to_timespec(Duration duration) noexcept;
bool process_exists(pid_t process) noexcept;

/// A thread that leaves the signals to the application's threads.
std::thread start_thread(const char* name, std::function<void()> body);

/// A mutex in shared memory that outlives the death of its holder.
class SharedMutex {
public:
    SharedMutex();
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock();
    void unlock() noexcept;

private:
    pthread_mutex_t mutex_;
};

/// Tells waiters in any process that something has changed. Unlike a condition variable it needs no lock, and a waiter
/// that is killed cannot block the thread that notifies.
class ChangeCounter {
public:
    /// To be read before the condition is tested.
    std::uint32_t current() const noexcept { return count_; }
    /// Returns at once when there was a change since `seen`. False when a signal cut the wait short.
    bool wait(std::uint32_t seen, Duration timeout) noexcept;
    void notify() noexcept;

private:
    std::atomic<std::uint32_t> count_ = 0;
    std::atomic<std::uint32_t> waiters_ = 0;
};

/// Wakes a thread out of `poll`, from any process that knows the bell's address.
class Doorbell {
public:
    struct Address {
        void ring() const noexcept;

        sockaddr_un name{};
        socklen_t size = sizeof name;
    };

    Doorbell();

    const Address& address() const noexcept { return address_; }
    int descriptor() const noexcept { return socket_.get(); }
    void silence() noexcept;
    void close() noexcept { socket_.reset(); }

private:
    zelt::Descriptor socket_;
    Address address_;
};

}  // namespace xarn
