#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <system_error>

#include "runtime/core/descriptor.h"

namespace test {

/// Listens on a free port of 127.0.0.1.
class TcpListener {
public:
    TcpListener() : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto* const any = reinterpret_cast<sockaddr*>(&address);
        socklen_t size = sizeof address;
        if (bind(socket_.get(), any, size) != 0 || listen(socket_.get(), SOMAXCONN) != 0 ||
            getsockname(socket_.get(), any, &size) != 0)
            throw std::system_error(errno, std::generic_category());
        port_ = ntohs(address.sin_port);
    }

    std::uint16_t port() const noexcept { return port_; }

    /// Waits for a connection; none after `stop`.
    zelt::Descriptor accept() const { return zelt::Descriptor(accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC)); }
    void stop() const { shutdown(socket_.get(), SHUT_RDWR); }

private:
    zelt::Descriptor socket_;
    std::uint16_t port_ = 0;
};

}  // namespace test
