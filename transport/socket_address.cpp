#include "transport/socket_address.h"

#include "product/services/address_utility.h"

namespace _kiv::transport {

using zelt::_rt::ErrorCode;
using zelt::_rt::Origin;
using zelt::_rt::ZeltStdException;

namespace {

union Address {
    sockaddr any;
    sockaddr_in v4;
    sockaddr_in6 v6;
};

bool ask(AddressQuery query, int socket, Address& address) {
    socklen_t size = sizeof address;
    return query(socket, &address.any, &size) == 0;
}

}  // namespace

std::string query_address_text(Origin origin, AddressQuery query, int socket) {
    Address address{};
    if (!ask(query, socket, address)) {
        if (errno == ENOTCONN || errno == ENOTSOCK)
            return {};
        throw ZeltStdException(origin, ErrorCode{});
    }
    switch (address.any.sa_family) {
    case AF_INET: return KivtUtility::sockaddr_to_text(address.v4);
    case AF_INET6: return KivtUtility::sockaddr6_to_text(address.v6);
    default: throw ZeltStdException(origin);
    }
}

std::uint16_t query_port(Origin origin, AddressQuery query, int socket) {
    Address address{};
    if (!ask(query, socket, address))
        throw ZeltStdException(origin, ErrorCode{});
    switch (address.any.sa_family) {
    case AF_INET: return ntohs(address.v4.sin_port);
    case AF_INET6: return ntohs(address.v6.sin6_port);
    default: throw ZeltStdException(origin);
    }
}

}  // namespace _kiv::transport
