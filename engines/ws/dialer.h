#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "engines/ws/address.h"
#include "engines/ws/bell.h"
#include "engines/ws/proxy/choice.h"
#include "engines/ws/proxy/reply.h"

namespace _kiv::ws {

/// Makes the TCP connection that a client's handshakes run over. Each address of a name has the whole time-out to
/// connect, and each wait for a proxy may stall as long; with a time-out of 0 it waits for as long as that takes. The
/// bell makes it fail with ECANCELED.
class Dialer {
public:
    Dialer(const Bell& cancel, WsCredentialCallback ask, std::chrono::seconds timeout)
        : cancel_(cancel), ask_(std::move(ask)), timeout_(timeout) {}

    /// A non-blocking descriptor whose next byte is the server's first, be it direct or a proxy's tunnel.
    zelt::Descriptor dial(const Address& server, const WsProxyOptions& route) const;

private:
    /// `whose` names the address's owner in a failure.
    zelt::Descriptor connect_to(const Address& address, std::string_view whose) const;
    zelt::Descriptor tunnel_through(Proxy proxy, const Address& server) const;
    void write(int connection, zelt::ByteView bytes) const;
    ProxyReply read_reply(int connection) const;
    /// False when the time-out has passed first.
    [[nodiscard]] bool await(int descriptor, short events) const;

    const Bell& cancel_;
    const WsCredentialCallback ask_;
    const std::chrono::seconds timeout_;
};

}  // namespace _kiv::ws
