#pragma once

#include <cstdint>
#include <string>

namespace _kiv::ws {

struct Address {
    std::string host;  ///< A name or a number; one of IPv6 has no brackets.
    std::uint16_t port = 0;

    /// "host:port", as HTTP writes it.
    std::string authority() const {
        return (host.find(':') == std::string::npos ? host : '[' + host + ']') + ':' + std::to_string(port);
    }
};

}  // namespace _kiv::ws
