#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engines/ws/address.h"
#include "engines/ws/options.h"
#include "engines/ws/stream.h"

namespace _kiv::ws {

struct Cipher {
    std::string name;
    std::string description;
};

/// What a link works on. All of it is the socket's.
struct LinkEnds {
    int connection;  ///< A TCP connection on which nothing has been said yet.
    Stream& stream;
    const Bell& bell;
    /// Called when the handshakes are done.
    std::function<void(std::optional<Cipher>)> on_open;
};

// Each runs the handshakes and then carries the stream, until the connection ends or the stream says to stop. All use
// of the library is inside the one call, and so on one thread. They fail unless the handshakes succeed.
void run_client_link(const LinkEnds& ends, const Address& server, const std::optional<WsTlsOptions>& tls);
void run_server_link(const LinkEnds& ends, const WsServerOptions& options);

}  // namespace _kiv::ws
