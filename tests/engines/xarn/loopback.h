#pragma once

#include <arpa/inet.h>

#include <system_error>
#include <utility>

#include "engines/xarn/src/address.h"
#include "engines/xarn/src/xarn_api.h"

namespace test {

inline int or_throw(int result) {
    if (result < 0)
        throw std::system_error(errno, std::generic_category());
    return result;
}

inline xarn::Address address_of(const char* host, std::uint16_t port) {
    xarn::Address address;
    address.any.sa_family = inet_pton(AF_INET, host, &address.v4.sin_addr) == 1 ? AF_INET : AF_INET6;
    if (address.is_v6())
        inet_pton(AF_INET6, host, &address.v6.sin6_addr);
    return address.with_port(port);
}

/// One reference to a socket of the engine.
class XarnHandle {
public:
    explicit XarnHandle(int handle) : handle_(or_throw(handle)) {}
    XarnHandle(const xarn::Address& address, xarn::InstanceMode mode)
        : XarnHandle(xarn_socket_new(xarn_instance_new(&address.any, mode, std::int64_t{2} << 30))) {}
    XarnHandle(XarnHandle&& other) noexcept : handle_(other.release()) {}
    ~XarnHandle() { close(); }

    operator int() const { return handle_; }
    int release() { return std::exchange(handle_, -1); }
    int close() { return xarn_socket_close(release()); }

    template <class Value>
    int set(int option, const Value& value) const {
        return xarn_socket_setsockopt(handle_, xarn::kOptionLevel, option, &value, sizeof value);
    }

    int connect(const xarn::Address& logical) const {
        return xarn_socket_connect(handle_, &logical.any, logical.size());
    }

private:
    int handle_;
};

/// A listener on a UDP port that the system picks.
struct XarnServer {
    static constexpr std::uint16_t kLogicalPort = 884;

    explicit XarnServer(const char* host = "127.0.0.1") : listener(address_of(host, 0), xarn::InstanceMode::kServer) {
        or_throw(xarn_socket_listen(listener, kLogicalPort));
        or_throw(xarn_socket_get_local_port(listener, &udp_port));
    }

    XarnHandle new_client(const char* host = "127.0.0.1") const {
        return {address_of(host, udp_port), xarn::InstanceMode::kClient};
    }
    XarnHandle connect(const char* host = "127.0.0.1") const {
        XarnHandle client = new_client(host);
        or_throw(client.connect(address_of(host, kLogicalPort)));
        return client;
    }
    XarnHandle accept() const { return XarnHandle(xarn_socket_accept(listener)); }

    XarnHandle listener;
    std::uint16_t udp_port = 0;
};

}  // namespace test
