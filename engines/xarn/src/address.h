#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace xarn {

/// An IPv4 or IPv6 socket address.
union Address {
    /// Fails with EAFNOSUPPORT for any other family.
    static Address of(const sockaddr& address);

    bool is_v6() const noexcept { return any.sa_family == AF_INET6; }
    socklen_t size() const noexcept { return is_v6() ? sizeof v6 : sizeof v4; }
    std::uint16_t port() const noexcept { return ntohs(is_v6() ? v6.sin6_port : v4.sin_port); }
    Address with_port(std::uint16_t port) const noexcept;
    std::string text() const;
    bool operator==(const Address& other) const noexcept;

    sockaddr_in6 v6{};
    sockaddr_in v4;
    sockaddr any;
};

/// The two ends of a datagram's way.
struct Route {
    Address local;
    Address peer;
};

}  // namespace xarn
