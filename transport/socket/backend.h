#pragma once

#include <sys/time.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/core/bytes.h"

namespace _kiv::transport {

enum class TransportKind { kTcp, kXarn, kWebSocket };

struct ConnectionTexts {
    std::string kind;
    std::string local_address;
    std::string peer_address;
};

/// All that `SocketWrapper` needs to know of one kind of socket: its words, and its calls on a descriptor or handle.
/// The calls fail as the kernel's do, with -1 and `errno`; a wait that expires is EAGAIN.
struct SocketBackend {
    TransportKind kind;
    const char* source;           ///< Of log lines and exceptions.
    const char* noun;             ///< "Stop on a <noun> by a signal".
    const char* unbound_at_send;  ///< These three are exception messages.
    const char* unbound_at_receive;
    const char* receive_error;

    ssize_t (*send)(int socket, zelt::ByteView bytes);
    ssize_t (*receive)(int socket, zelt::MutableByteView buffer);
    /// Ends the calls that other threads are blocked in, and those about to block; the socket stays allocated.
    int (*shutdown)(int socket);
    int (*close)(int socket);

    int (*set_send_timeout)(int socket, std::chrono::microseconds wait);
    int (*set_receive_timeout)(int socket, std::chrono::microseconds wait);
    std::optional<std::chrono::microseconds> (*round_trip_time)(int socket);
    /// For engines that move data while a call waits: a value that changes whenever they have.
    std::optional<std::uint64_t> (*progress)(int socket) = nullptr;
};

inline timeval to_timeval(std::chrono::microseconds wait) noexcept {
    constexpr std::chrono::seconds kSecond{1};
    return {wait / kSecond, (wait % kSecond).count()};
}

// These work on a bare socket too. `context` names the caller's situation for the log; 0, or -1 with `errno`.

/// Makes each blocking call wait a fraction of the transport time-out, or `specified` seconds when that is not 0.
int apply_io_timeout(const SocketBackend& backend, int socket, std::uint32_t seconds, std::uint32_t specified,
                     const char* context);
/// Makes a receive wait only for about two round trips.
int apply_short_recv_timeout(const SocketBackend& backend, int socket, std::uint32_t seconds, const char* context);
std::chrono::microseconds short_recv_timeout_for(std::optional<std::chrono::microseconds> round_trip_time,
                                                 std::uint32_t seconds);

}  // namespace _kiv::transport
