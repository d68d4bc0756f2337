#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace _kiv::transport {

/// Stands between a socket and the threads that use it, so that its number is never closed, and perhaps reused, under
/// a call. Any number of calls may be inside; once the gate is shut no further one gets in.
class SocketGate {
public:
    /// Keeps the socket open while it lives. False when the gate was shut.
    class Pass {
    public:
        explicit Pass(SocketGate& gate);
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();

        explicit operator bool() const noexcept { return socket_ >= 0; }
        int socket() const noexcept { return socket_; }

    private:
        SocketGate& gate_;
        int socket_ = -1;
    };

    explicit SocketGate(int socket) noexcept : socket_(socket), shut_(socket < 0) {}

    /// -1 once it was taken.
    int socket() const noexcept { return socket_; }

    /// Refuses new passes and ends the waits below.
    void shut();
    /// Shuts the gate and hands the socket to the one caller that is to close it; -1 to all others. With `exclusive`
    /// it first waits until every pass is back.
    int take(bool exclusive);

    /// Sleeps; false when the gate is shut.
    bool pause(std::chrono::microseconds time);
    void set_sender_finished();
    bool is_sender_finished() const noexcept { return sender_finished_; }
    /// False when the gate is shut first.
    bool await_sender();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<int> socket_;
    std::atomic<bool> sender_finished_ = false;
    bool shut_;
    int in_flight_ = 0;
};

}  // namespace _kiv::transport
