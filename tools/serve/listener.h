#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/bytes.h"
#include "tools/serve/settings.h"

namespace _kiv::transport {
class KivtTxCtrlEndPoint;
}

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

/// Where clients come in. The server makes it, and each forked worker takes one client through its own copy.
class Listener {
public:
    virtual ~Listener() = default;

    virtual std::uint16_t port() const = 0;

    /// Waits for a client, and returns its address.
    virtual SocketAddress accept() = 0;
    /// The transport to that client.
    virtual std::unique_ptr<transport::KivtTxCtrlEndPoint> open_transport() = 0;
    /// Ends the connection, where the end of the worker would not.
    virtual void hang_up() noexcept {}
};

/// Also for WebSocket.
std::unique_ptr<Listener> listen_on_tcp(const Settings& settings);
std::unique_ptr<Listener> listen_on_xarn(const Settings& settings);

/// Passes the result of a system call on; throws `ZeltStdException` when it is negative.
int checked(int result, const char* step);

/// Where the settings say to listen, as people write it: "127.0.0.1:8740", "[::1]:8740".
std::string address_text(const Settings& settings, std::uint16_t port);

/// An address in network order, 4 or 16 bytes, as people write it: "127.0.0.1", "::1".
std::string address_text(zelt::ByteView address);

/// Tells whoever started the server that it is ready, and where.
void announce(const Settings& settings, std::uint16_t port);

}  // namespace _kiv::serve
