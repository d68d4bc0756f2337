#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "runtime/core/exception.h"

namespace _kiv::transport {

/// `getsockname`, `getpeername`, or an engine's call of the same shape.
using AddressQuery = int (*)(int socket, sockaddr* address, socklen_t* size);

// Both throw `ZeltStdException` when the query fails, and for an address that is neither IPv4 nor IPv6.

/// "address:port"; empty for what is no socket or is not connected.
std::string query_address_text(zelt::_rt::Origin origin, AddressQuery query, int socket);
std::uint16_t query_port(zelt::_rt::Origin origin, AddressQuery query, int socket);

}  // namespace _kiv::transport
