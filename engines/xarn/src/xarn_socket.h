#pragma once

#include <memory>

#include "engines/xarn/src/address.h"
#include "engines/xarn/src/data_buf.h"
#include "engines/xarn/src/xarn_api.h"
#include "engines/xarn/src/xarn_env_func.h"

namespace xarn {

struct SocketOptions {
    void copy_from(const SocketOptions& other) noexcept;

    std::atomic<CongestionMode> mode = CongestionMode::kFair;
    std::atomic<bool> pacing = true;
    std::atomic<std::uint32_t> segment_size = 0;
    std::atomic<std::uint64_t> send_buffer = 8 << 20;
    std::atomic<std::uint64_t> receive_buffer = 16 << 20;
    std::atomic<Duration> send_timeout{};
    std::atomic<Duration> receive_timeout{};
};

/// Where the application and the session thread meet, in shared memory of its own. The session thread never takes a
/// lock here, so a process that is stopped or killed while it uses a socket holds up no other connection.
///
/// The operations are the application's side, and fail as their calls in xarn_api.h do.
struct Socket {
    enum class Phase : std::uint8_t {
        kIdle,
        kClaimed,  ///< A call is writing down its request.
        kConnectRequested,
        kListenRequested,
        kConnecting,
        kConnected,
        kListening,
        kFailed,  ///< It never got connected, or to listen.
        kEnded,
    };

    /// What a socket knows of its instance.
    struct Home {
        pid_t process;
        Doorbell::Address doorbell;
        InstanceMode mode;
        std::uint16_t udp_port;
        std::uint64_t buffer_ceiling;
    };

    explicit Socket(const Home& instance) : home(instance) {}

    void connect(const Address& address);
    void listen(std::uint16_t port);
    int accept();
    // These two give -1 with `errno` for a wait in vain, which is too common for an exception.
    ssize_t send(zelt::ByteView bytes, bool may_wait);
    ssize_t receive(zelt::MutableByteView buffer, bool may_wait);
    void shutdown() noexcept;
    /// For the holder of the last reference.
    void release() noexcept;
    /// False when the peer has fallen silent, or the connection has broken, with payload still undelivered.
    bool await_delivery();

    /// Has the session thread look at this socket.
    void call_session_thread() noexcept;
    std::uint64_t send_limit() const noexcept { return std::min(options.send_buffer.load(), home.buffer_ceiling); }
    std::uint64_t receive_limit() const noexcept {
        return std::min(options.receive_buffer.load(), home.buffer_ceiling);
    }
    bool was_connected() const noexcept { return phase == Phase::kConnected || phase == Phase::kEnded; }

    void publish(const Statistics& statistics) noexcept;
    Statistics statistics() const noexcept;

    const Home home;
    SocketOptions options;
    std::atomic<Phase> phase = Phase::kIdle;
    Route names;  ///< With the logical port. Written by the side that moves `phase` on, and fixed once connected.

    // From the application.
    std::atomic<bool> wants_attention = false;
    std::atomic<bool> shut = false;
    std::atomic<bool> released = false;
    std::atomic<pid_t> adopter = 0;

    // From the session thread.
    std::atomic<int> error = 0;
    std::atomic<std::uint64_t> delivered = 0;  ///< How much of `outgoing` no longer takes up room.
    std::atomic<bool> input_ended = false;     ///< Nothing more goes into `incoming`,
    std::atomic<int> input_error = 0;          ///< and why, unless the stream is whole.
    ChangeCounter readable;
    ChangeCounter writable;  ///< Also for every change of `phase`.

    SharedRing outgoing;
    SharedRing incoming;  ///< A listener's holds the handles that wait to be accepted.

private:
    bool claim();
    template <class Ready>
    int await(ChangeCounter& changes, Duration timeout, Ready ready);

    SharedMutex senders_;
    SharedMutex readers_;
    std::array<std::atomic<std::uint64_t>, sizeof(Statistics) / sizeof(std::uint64_t)> statistics_{};
};

/// Keeps the socket's memory mapped in this process.
using SocketPtr = std::shared_ptr<Socket>;

}  // namespace xarn
