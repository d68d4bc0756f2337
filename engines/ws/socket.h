#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engines/ws/link.h"

namespace _kiv::ws {

/// One connection and the thread that makes and serves it. Any thread may call it; the calls are those of ws_api.h,
/// and fail in the same way.
class Socket {
public:
    /// Fixed once the connection is open.
    struct Facts {
        int descriptor = -1;
        std::uint16_t server_port = 0;
        std::optional<Cipher> cipher = {};
    };

    explicit Socket(WsClientOptions options = {}) : options_(std::move(options)) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    int connect(const Address& server, const WsCredentialCallback& ask, std::chrono::milliseconds wait);
    int accept(zelt::Descriptor connection, const WsServerOptions& options);

    ssize_t send(zelt::ByteView bytes);
    ssize_t receive(zelt::MutableByteView buffer);
    void shutdown();
    int close();

    void set_send_timeout(std::chrono::microseconds limit) noexcept { send_timeout_ = limit; }
    void set_receive_timeout(std::chrono::microseconds limit) noexcept { receive_timeout_ = limit; }
    void set_non_blocking(bool on) noexcept { non_blocking_ = on; }

    /// Null before the connection is open.
    const Facts* facts() const noexcept { return is_open() ? &facts_ : nullptr; }

private:
    /// It stays open when the connection ends: that is the stream's business.
    enum class State { kNew, kOpening, kOpen, kFailed };

    /// A proxy's challenge, on its way from the thread to the caller of `connect`, who owns the terminal.
    struct Question {
        std::string proxy_name;
        std::string realm;
    };

    using Clock = std::chrono::steady_clock;

    bool is_open() const noexcept { return state_ == State::kOpen; }
    Stream::Wait wait_of(std::chrono::microseconds limit) const noexcept;

    void start(std::function<void()> work);
    int await_opening(std::unique_lock<std::mutex>& lock, const WsCredentialCallback& ask,
                      std::chrono::milliseconds wait);
    bool await_delivery();
    void abandon();

    // On the thread.
    void serve(const std::function<void()>& work) noexcept;
    void linger() noexcept;
    /// The server is reached, and has the time-out for the TLS and WebSocket handshakes.
    void begin_handshakes();
    LinkEnds link_ends(std::uint16_t server_port);
    std::optional<WsCredentials> ask_caller(Question question);

    const WsClientOptions options_;
    const Bell bell_;
    Stream stream_{bell_};
    zelt::Descriptor connection_;
    Facts facts_;

    std::atomic<std::chrono::microseconds> send_timeout_{};
    std::atomic<std::chrono::microseconds> receive_timeout_{};
    std::atomic<bool> non_blocking_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<State> state_ = State::kNew;
    int error_ = 0;
    bool abandoned_ = false;
    /// Set once the server is reached, when there is a time-out.
    std::optional<Clock::time_point> handshakes_end_;
    bool timed_out_ = false;
    std::optional<Question> question_;
    std::optional<WsCredentials> answer_;

    std::thread thread_;
};

}  // namespace _kiv::ws
