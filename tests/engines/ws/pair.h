#pragma once

#include <future>
#include <string>
#include <utility>

#include "engines/ws/ws_api.h"
#include "tests/support/listening_socket.h"

namespace test {

/// The library formats all log lines in one buffer, for which the two ends of a pair would race.
inline const bool kWsLogIsOff = (ws_set_log_level(0, nullptr), true);

/// One reference to a socket of the adapter, or -1.
class WsHandle {
public:
    explicit WsHandle(int handle = -1) : handle_(handle) {}
    WsHandle(WsHandle&& other) noexcept : handle_(other.release()) {}
    WsHandle& operator=(WsHandle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~WsHandle() { ws_socket_close(handle_); }

    operator int() const noexcept { return handle_; }
    int release() noexcept { return std::exchange(handle_, -1); }

    bool send_all(std::string_view text) const {
        for (ssize_t count = 0; !text.empty(); text.remove_prefix(static_cast<std::size_t>(count))) {
            if (count = ws_socket_send(handle_, zelt::bytes_of(text)); count < 0)
                return false;
        }
        return true;
    }

    /// Up to `limit` bytes or the end of the stream.
    std::string receive(std::size_t limit) const {
        zelt::Bytes bytes(limit);
        zelt::MutableByteView rest = bytes;
        for (ssize_t count = 0; !rest.empty() && (count = ws_socket_recv(handle_, rest)) > 0;)
            rest = rest.subspan(static_cast<std::size_t>(count));
        return std::string(zelt::text_of(bytes).substr(0, limit - rest.size()));
    }

private:
    int handle_;
};

struct WsAttempt {
    WsClientOptions client = {.route = {.direct = true}};
    WsServerOptions server = {};
    std::string host = "127.0.0.1";
    WsCredentialCallback ask = {};
};

/// Both ends of a connection over the loopback interface, or the client's error.
struct WsPair {
    explicit WsPair(const WsAttempt& attempt = {}) : client(ws_socket_new(attempt.client)) {
        const ListeningSocket listener;
        port = listener.port;
        auto accepted = std::async(std::launch::async, [&] {
            zelt::Descriptor connection = listener.accept();
            return connection ? ws_socket_accept(connection.release(), attempt.server) : -1;
        });
        error = ws_socket_connect(client, attempt.host, port, attempt.ask) == 0 ? 0 : errno;
        listener.stop();
        server = WsHandle(accepted.get());
    }

    bool carries_bytes() const {
        return client.send_all("ping") && server.receive(4) == "ping" && server.send_all("pong") &&
               client.receive(4) == "pong";
    }

    WsHandle client;
    WsHandle server;
    std::uint16_t port = 0;
    int error = 0;
};

}  // namespace test
