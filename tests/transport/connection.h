#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <system_error>

#include "runtime/core/descriptor.h"

namespace test {

/// The two ends of a TCP connection over the loopback interface.
struct Connection {
    Connection() : near(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const zelt::Descriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto* const any = reinterpret_cast<sockaddr*>(&address);
        socklen_t size = sizeof address;
        if (bind(listener.get(), any, size) != 0 || listen(listener.get(), 1) != 0 ||
            getsockname(listener.get(), any, &size) != 0 || connect(near.get(), any, size) != 0)
            throw std::system_error(errno, std::generic_category());
        far.reset(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        far_port = ntohs(address.sin_port);
    }

    /// What the far end gets, up to `limit` bytes or the end of the stream.
    zelt::Bytes read_far(std::size_t limit) const {
        zelt::Bytes bytes(limit);
        const ssize_t count = recv(far.get(), bytes.data(), limit, MSG_WAITALL);
        bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return bytes;
    }

    zelt::Descriptor near;
    zelt::Descriptor far;
    std::uint16_t far_port = 0;
};

}  // namespace test
