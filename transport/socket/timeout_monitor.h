#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>

#include "transport/socket/backend.h"
#include "transport/throughput.h"

namespace _kiv::transport {

/// What one send or receive call returned.
struct CallResult {
    /// Also true for a wait that a signal cut short: the process was only suspended, or has a signal to look at.
    bool would_block() const noexcept { return count == -1 && (error == EAGAIN || error == EINTR); }

    int socket;
    ssize_t count;
    int error;
};

/// Times how long a socket has gone without moving a byte in either direction. Thread-safe.
class TimeoutMonitor {
public:
    /// An unbroken run of calls that would block.
    struct Stall {
        Clock::time_point start;
        std::uint32_t count = 0;
    };

    TimeoutMonitor(const SocketBackend& backend, int socket);

    /// Takes note of a call that `began` then, whose socket must still be open, and returns the stall that it belongs
    /// to. A stall starts when the wait of its first call did.
    std::optional<Stall> update_timeout_monitor(const CallResult& result, const char* name, Clock::time_point began);

    /// Stalls are expected from now on and no longer worth a log line.
    void set_quiet() noexcept { quiet_ = true; }

private:
    bool has_progressed(int socket);

    const SocketBackend& backend_;
    std::atomic<bool> quiet_ = false;
    std::mutex mutex_;
    std::optional<Stall> stall_;
    std::uint64_t progress_mark_ = 0;
};

}  // namespace _kiv::transport
