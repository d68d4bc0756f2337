#pragma once

// Xarn: reliable, ordered byte streams over UDP, behind calls shaped like the kernel's. docs/xarn.md has the protocol.
//
// An instance is a UDP socket and the thread that serves it; it lasts as long as its process. A socket is a handle into
// a table in shared memory, good on any thread and in any process forked from the instance's. No call throws: each
// fails with -1 and `errno`, which is EINVAL for a handle that is not in use.

#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>

namespace xarn {

class Instance;

inline constexpr int kMaxHandle = 65'535;

enum class InstanceMode {
    kServer = 0,  ///< Receives on the address; port 0 lets the system pick one.
    kClient = 1,  ///< Talks to the server at the address.
};

enum class CongestionMode : std::int32_t { kModest, kFair, kFairFastStart, kAggressive };

/// The level of all options. The calls do not look at it.
inline constexpr int kOptionLevel = 1;

enum Option : int {
    kCongestionMode = 1000,  ///< A `CongestionMode`; FAIR at first.
    kSegmentSize = 1001,     ///< int32 above 0, the payload of a datagram; discovered unless it is set.
    kSendBuffer = 1002,      ///< int64 above 0. Both buffer sizes are limits, not allocations.
    kReceiveBuffer = 1003,
    kSendTimeout = 1004,     ///< timeval, for send and connect; zero waits for ever.
    kReceiveTimeout = 1005,  ///< timeval, for recv and accept.
    kStatistics = 1008,      ///< `Statistics`, read only.
    kPaceControl = 1009,     ///< int32; any value but `kPaceOff` paces.
};

inline constexpr std::int32_t kPaceOff = 0;
inline constexpr std::int32_t kPaceOn = 2;

/// Sizes are in bytes and times in microseconds.
struct Statistics {
    std::uint64_t cwnd = 0;
    std::uint64_t rtt = 0;
    std::uint64_t retransmitted = 0;
    std::uint64_t acknowledged = 0;  ///< Payload that the peer is known to have.
    std::uint64_t received = 0;      ///< Payload that has arrived, each byte counted once.
    std::uint64_t congestion_count = 0;
    std::uint64_t packets_sent = 0;
    std::uint64_t packets_received = 0;
    std::uint64_t max_throughput = 0;  ///< Per second.
    std::uint64_t mss = 0;
    std::uint64_t min_rtt = 0;
    std::uint64_t progress = 0;  ///< Moves with payload, and with nothing else.
    std::uint64_t timeouts = 0;
    std::uint64_t long_ctx_wait = 0;  ///< How often the session thread got the processor late.
};
static_assert(sizeof(Statistics) == 112);

}  // namespace xarn

constexpr const char* xarn_get_version() noexcept {
    return "2.0.0";
}

/// Any value but 0 makes the engine log the life of each connection. Returns the value.
int xarn_set_verbose_log(int value) noexcept;

/// The instance for this address and mode, which is started unless the process has it already; null with `errno`.
/// `extension_buffer_size` bounds what each of its sockets may buffer in one direction beyond a small fixed amount.
xarn::Instance* xarn_instance_new(const sockaddr* address, xarn::InstanceMode mode,
                                  std::int64_t extension_buffer_size) noexcept;
/// `processor` becomes -1 when the session thread is not pinned.
int xarn_instance_get_cpu_affinity(xarn::Instance* instance, int* processor) noexcept;
int xarn_instance_set_cpu_affinity(xarn::Instance* instance, int processor) noexcept;

/// A handle with one reference.
int xarn_socket_new(xarn::Instance* instance) noexcept;
int xarn_socket_add_ref(int handle) noexcept;
/// For a forked child that takes a socket over: the socket is closed should this process end without closing it.
int xarn_socket_adopt(int handle) noexcept;
/// Drops a reference. The last one ends the stream and waits, for as long as the peer answers, until it has all of it.
int xarn_socket_close(int handle) noexcept;
/// Ends the stream after what is queued. Calls that are blocked, and later ones, find the connection ended.
int xarn_socket_shutdown(int handle) noexcept;

/// Connects to the listener that has the address's port as its logical port. EINPROGRESS, and EALREADY from later
/// calls, when the send time-out or a signal comes first.
int xarn_socket_connect(int handle, const sockaddr* address, socklen_t size) noexcept;
/// Listens on a logical port of a server instance; 0 stands for the instance's UDP port.
int xarn_socket_listen(int handle, std::uint16_t port) noexcept;
/// A connected socket with the listener's options. EAGAIN after the receive time-out, EINTR for a signal, EINVAL once
/// the listener is shut down.
int xarn_socket_accept(int handle) noexcept;

// Both give EAGAIN when their time-out expires, or at once with MSG_DONTWAIT, and EINTR for a signal.

/// The number of bytes taken, which may be fewer than `size`; EPIPE when the connection is gone.
ssize_t xarn_socket_send(int handle, const void* data, std::size_t size, int flags) noexcept;
/// 0 at the end of the stream; ECONNRESET or ETIMEDOUT when the connection broke before that.
ssize_t xarn_socket_recv(int handle, void* buffer, std::size_t size, int flags) noexcept;

int xarn_socket_setsockopt(int handle, int level, int option, const void* value, socklen_t size) noexcept;
/// Reads `kSegmentSize` or `kStatistics`.
int xarn_socket_getsockopt(int handle, int level, int option, void* value, socklen_t* size) noexcept;

// The server's side of a connection has the logical port. ENOTSOCK for a socket that was never connected.
int xarn_socket_get_local_addr(int handle, sockaddr* address, socklen_t* size) noexcept;
int xarn_socket_get_peer_addr(int handle, sockaddr* address, socklen_t* size) noexcept;
/// The UDP port of the socket's instance, which is the server's at both ends.
int xarn_socket_get_local_port(int handle, std::uint16_t* port) noexcept;
