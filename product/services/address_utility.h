#pragma once

#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace _kiv::transport {

/// Internet addresses and their texts.
class KivtUtility {
public:
    /// Two views into a parsed text. `rest` is what follows the address, less one leading separator.
    struct ParsedAddress {
        std::string_view address;
        std::string_view rest;
    };
    enum class Brackets { kNone, kRequired };
    static constexpr char kNoSeparator = '\0';

    // "address:port", without brackets.
    static std::string sockaddr_to_text(const sockaddr_in& address);
    static std::string sockaddr6_to_text(const sockaddr_in6& address);

    static std::string inet_addr_to_text(const in_addr& address);
    static std::string inet6_addr_to_text(const in6_addr& address);

    /// How long one socket call may take within a transport time-out; `specified` is 0 unless it was configured.
    static constexpr std::chrono::seconds get_io_timeout(std::chrono::seconds timeout,
                                                         std::chrono::seconds specified) noexcept {
        return specified.count() != 0 ? std::min(specified, timeout) : std::max(timeout / 8, std::chrono::seconds(1));
    }

    // These judge the shape only, and accept more than `inet_pton` does: "1..2.3", ":::". Inside brackets, where a
    // host is written, an IPv6 address may end in an IPv4 one, "[::ffff:192.0.2.7]", and may have a zone, which
    // stays part of the address: "[fe80::1%eth0]". Without brackets, as in the networks of account patterns, it is
    // groups of hexadecimal digits alone.
    static std::optional<ParsedAddress> parse_inet_addr(std::string_view text, char separator = kNoSeparator) noexcept;
    static std::optional<ParsedAddress> parse_inet6_addr(std::string_view text, char separator = kNoSeparator,
                                                         Brackets brackets = Brackets::kNone) noexcept;

    static bool include_inet_addr(const in_addr& network, const in_addr& mask, const in_addr& address) noexcept;
    static bool include_inet6_addr(const in6_addr& network, const in6_addr& mask, const in6_addr& address) noexcept;
};

}  // namespace _kiv::transport
