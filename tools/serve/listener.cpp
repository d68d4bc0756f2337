/*
 * Turns the listening address in the settings into a socket address for the system calls, and
 * turns addresses back into text for messages. Parsing and printing both work on numeric
 * addresses, so no name service is asked. `SocketAddress` keeps IPv4 and IPv6 in one storage, and
 * its readers choose the layout by the stored family.
 */
#include "tools/serve/listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "runtime/core/exception.h"

namespace _kiv::serve {

SocketAddress SocketAddress::of(const Settings& settings) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(settings.address.c_str(), std::to_string(settings.port).c_str(), &hints, &found) != 0)
        throw zelt::_rt::ZeltIllegalArgumentException("_kiv::serve::SocketAddress",
                                                      "--listen needs a numeric address, not " + settings.address);

    SocketAddress address{.length = found->ai_addrlen};
    // The result list belongs to getaddrinfo, so the address is copied out before the list is
    // freed.
    std::memcpy(&address.storage, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    return address;
}

std::uint16_t SocketAddress::port() const noexcept {
    return ntohs(family() == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(storage).sin6_port
                                      : reinterpret_cast<const sockaddr_in&>(storage).sin_port);
}

zelt::Bytes SocketAddress::bytes() const {
    if (family() == AF_INET6)
        return zelt::copy_of(reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr.s6_addr);
    const in_addr& address = reinterpret_cast<const sockaddr_in&>(storage).sin_addr;
    return zelt::copy_of({reinterpret_cast<const std::uint8_t*>(&address), sizeof address});
}

int checked(int result, const char* step) {
    if (result < 0)
        throw zelt::_rt::ZeltStdException("_kiv::serve::Listener", step, zelt::_rt::ErrorCode{});
    return result;
}

std::string address_text(const Settings& settings, std::uint16_t port) {
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    const bool is_ipv6 = settings.address.find(':') != std::string::npos;
    return (is_ipv6 ? "[" + settings.address + "]" : settings.address) + ":" + std::to_string(port);
}

std::string address_text(zelt::ByteView address) {
    // The initial text is what a view of any length but 4 or 16 bytes gets, an empty one included.
    char text[INET6_ADDRSTRLEN] = "an unknown address";
    if (address.size() == sizeof(in_addr) || address.size() == sizeof(in6_addr))
        inet_ntop(address.size() == sizeof(in_addr) ? AF_INET : AF_INET6, address.data(), text, sizeof text);
    return text;
}

void announce(const Settings& settings, std::uint16_t port) {
    std::printf("listening on %s\n", address_text(settings, port).c_str());
    // Standard output is buffered in full when it is a pipe, and a parent process waiting for this
    // line would not see it without the flush.
    std::fflush(stdout);
}

}  // namespace _kiv::serve
