#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <stdexcept>

#include "runtime/core/descriptor.h"

namespace test {

/// Makes `listener` listen on a free port of the loopback address, and gives that port.
inline std::uint16_t listen_on_loopback(const zelt::Descriptor& listener, int backlog) {
    sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
    socklen_t size = sizeof address;
    if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
        listen(listener.get(), backlog) != 0 ||
        getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no listener");
    return ntohs(address.sin_port);
}

/// A port where nothing is ever accepted: connections wait in a queue of `backlog` and more, until it is full.
class Unanswered {
public:
    explicit Unanswered(int backlog) : port_(listen_on_loopback(listener_, backlog)) {}

    std::uint16_t port() const noexcept { return port_; }

    /// Takes the one place in the queue of a backlog of 0, so that a further handshake goes unanswered.
    void fill() {
        const sockaddr_in address{AF_INET, htons(port_), {htonl(INADDR_LOOPBACK)}, {}};
        if (connect(queued_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("no place in the queue");
    }

private:
    zelt::Descriptor listener_{socket(AF_INET, SOCK_STREAM, 0)};
    zelt::Descriptor queued_{socket(AF_INET, SOCK_STREAM, 0)};
    std::uint16_t port_ = 0;
};

}  // namespace test
