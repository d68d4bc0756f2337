#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "runtime/core/bytes.h"
#include "tools/serve/settings.h"

namespace _kiv::serve {

/// An IPv4 or IPv6 address with a port.
struct SocketAddress {
    /// Where the settings say to listen. Throws `ZeltIllegalArgumentException` unless that is a numeric address.
    static SocketAddress of(const Settings& settings);

    sockaddr* get() noexcept { return reinterpret_cast<sockaddr*>(&storage); }
    int family() const noexcept { return storage.ss_family; }
    std::uint16_t port() const noexcept;
    /// The address alone, in network order.
    zelt::Bytes bytes() const;

    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
};

/// Tells whoever started the server that it is ready, and where.
void announce(const Settings& settings, std::uint16_t port);

/// Serves until SIGTERM or SIGINT, each connection in a process of its own. Sessions in progress are aborted then.
void serve_tcp(const Settings& settings);

}  // namespace _kiv::serve
