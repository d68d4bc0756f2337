#include "engines/xarn/src/address.h"

#include <arpa/inet.h>

#include <cstring>

#include "engines/xarn/src/xarn_env_func.h"

namespace xarn {

Address Address::of(const sockaddr& address) {
    if (address.sa_family != AF_INET && address.sa_family != AF_INET6)
        fail(EAFNOSUPPORT);
    Address copy;
    std::memcpy(&copy.v6, &address, address.sa_family == AF_INET6 ? sizeof v6 : sizeof v4);
    return copy;
}

Address Address::with_port(std::uint16_t port) const noexcept {
    Address copy = *this;
    (is_v6() ? copy.v6.sin6_port : copy.v4.sin_port) = htons(port);
    return copy;
}

std::string Address::text() const {
    char host[INET6_ADDRSTRLEN] = "";
    inet_ntop(any.sa_family, is_v6() ? static_cast<const void*>(&v6.sin6_addr) : &v4.sin_addr, host, sizeof host);
    return std::string(host) + " port " + std::to_string(port());
}

bool Address::operator==(const Address& other) const noexcept {
    if (any.sa_family != other.any.sa_family || port() != other.port())
        return false;
    if (!is_v6())
        return v4.sin_addr.s_addr == other.v4.sin_addr.s_addr;
    return IN6_ARE_ADDR_EQUAL(&v6.sin6_addr, &other.v6.sin6_addr) && v6.sin6_scope_id == other.v6.sin6_scope_id;
}

}  // namespace xarn
