#pragma once

#include <cstdint>
#include <string>

namespace _kiv::ws {

struct Address {
    std::string host;  ///< A name or a number; one of IPv6 has no brackets.
    std::uint16_t port = 0;

    /// "host:port", as HTTP writes it. The zone of a link-local address means something only on this host, and has no
    /// place in a request (RFC 6874).
    std::string authority() const {
        return with_port(host.find(':') == std::string::npos ? host : host.substr(0, host.find('%')));
    }
    /// The same for the user, zone and all.
    std::string text() const { return with_port(host); }

private:
    std::string with_port(const std::string& name) const {
        return (name.find(':') == std::string::npos ? name : '[' + name + ']') + ':' + std::to_string(port);
    }
};

}  // namespace _kiv::ws
