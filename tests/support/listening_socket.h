#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <system_error>

#include "runtime/core/descriptor.h"

namespace test {

/// Listens on 127.0.0.1, on a port that the system picks.
struct ListeningSocket {
    ListeningSocket() : socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto* const any = reinterpret_cast<sockaddr*>(&address);
        socklen_t size = sizeof address;
        if (bind(socket.get(), any, size) != 0 || listen(socket.get(), 1) != 0 ||
            getsockname(socket.get(), any, &size) != 0)
            throw std::system_error(errno, std::generic_category());
        port = ntohs(address.sin_port);
    }

    zelt::Descriptor accept() const { return zelt::Descriptor(accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC)); }
    /// Ends an `accept` that another thread waits in, and refuses further clients.
    void stop() const { shutdown(socket.get(), SHUT_RDWR); }

    zelt::Descriptor socket;
    std::uint16_t port = 0;
};

}  // namespace test
