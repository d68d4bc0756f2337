#pragma once

// Which signals a process of the product handles, and what they mean. The handler only stores the number; the loops
// that wait for a peer look at it and act.

#include <atomic>
#include <csignal>

namespace _kiv::_std::signal {

/// The last signal that `store_signal` caught, or 0.
inline constinit std::atomic<int> stored_number = 0;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

/// The handler for `install_handlers`.
inline void store_signal(int number) noexcept {
    stored_number = number;
}

inline int stored_signal() noexcept {
    return stored_number;
}

constexpr bool is_termination_signal(int number) noexcept {
    return number == SIGINT || number == SIGUSR1 || number == SIGTERM;
}
constexpr bool is_limit_signal(int number) noexcept {
    return number == SIGUSR2 || number == SIGXCPU || number == SIGXFSZ;
}
constexpr bool is_sighup(int number) noexcept {
    return number == SIGHUP;
}

/// Handles the three classes above, except signals that the process was started ignoring, and ignores SIGPIPE and
/// SIGALRM. System calls are not restarted, so a signal ends a blocking one.
void install_handlers(void (*handler)(int)) noexcept;

/// Raises the signal with its default action restored.
void raise_default(int number) noexcept;

/// Empty for a signal that the product has no name for.
const char* signal_name(int number) noexcept;

}  // namespace _kiv::_std::signal
