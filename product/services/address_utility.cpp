#include "product/services/address_utility.h"

#include <arpa/inet.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>

#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::transport {
namespace {

using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltStdException;

constexpr char kSource[] = "_kiv::transport::KivtUtility";

constexpr int kInetComponents = 4;
constexpr std::size_t kMaxComponentDigits = 3;
constexpr std::size_t kMinInet6Length = 2;
constexpr std::size_t kMaxInet6Length = 39;
/// Six groups and a dotted address: "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255".
constexpr std::size_t kMaxInet6WithInetLength = 45;
constexpr std::size_t kMaxGroupDigits = 4;

std::string to_text(int family, const void* address) {
    char text[INET6_ADDRSTRLEN];
    if (inet_ntop(family, address, text, sizeof text) == nullptr)
        throw ZeltStdException(kSource, ErrorCode{});
    return text;
}

bool fits_a_byte(std::string_view digits) noexcept {
    std::uint8_t value = 0;
    return digits.empty() || (digits.size() <= kMaxComponentDigits &&
                              std::from_chars(digits.begin(), digits.end(), value).ec == std::errc());
}

bool has_inet6_shape(std::string_view text) noexcept {
    if (text.size() < kMinInet6Length || text.size() > kMaxInet6Length)
        return false;
    for (std::string_view group; zelt::_rt::zelt_strsep_any(text, ":", group);) {
        if (group.size() > kMaxGroupDigits || group.find_first_not_of("0123456789abcdefABCDEF") != group.npos)
            return false;
    }
    return true;
}

/// The last 32 bits may be written as an IPv4 address: "::ffff:192.0.2.7", "64:ff9b::192.0.2.7".
bool has_inet6_shape_with_inet_tail(std::string_view text) noexcept {
    const std::size_t last_colon = text.rfind(':');
    if (last_colon == std::string_view::npos || text.size() > kMaxInet6WithInetLength)
        return false;
    const auto tail = KivtUtility::parse_inet_addr(text.substr(last_colon + 1));
    return tail && tail->rest.empty() && has_inet6_shape(text.substr(0, last_colon + 1));
}

/// An interface's name or number, as it follows the "%" of a scoped address.
bool is_zone(std::string_view text) noexcept {
    constexpr std::string_view kAllowed = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_.";
    return !text.empty() && text.find_first_not_of(kAllowed) == std::string_view::npos;
}

/// Takes the separator off the front of the text, and tells whether it was there.
bool skip_separator(std::string_view& text, char separator) noexcept {
    if (separator == KivtUtility::kNoSeparator || !text.starts_with(separator))
        return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::string KivtUtility::sockaddr_to_text(const sockaddr_in& address) {
    return inet_addr_to_text(address.sin_addr) + ':' + std::to_string(ntohs(address.sin_port));
}

std::string KivtUtility::sockaddr6_to_text(const sockaddr_in6& address) {
    return inet6_addr_to_text(address.sin6_addr) + ':' + std::to_string(ntohs(address.sin6_port));
}

std::string KivtUtility::inet_addr_to_text(const in_addr& address) {
    return to_text(AF_INET, &address);
}

std::string KivtUtility::inet6_addr_to_text(const in6_addr& address) {
    return to_text(AF_INET6, &address);
}

auto KivtUtility::parse_inet_addr(std::string_view text, char separator) noexcept -> std::optional<ParsedAddress> {
    std::string_view rest = text;
    for (int component = 0; component < kInetComponents; ++component) {
        if (component > 0 && !skip_separator(rest, '.'))
            return std::nullopt;
        const std::string_view digits = rest.substr(0, rest.find_first_not_of("0123456789"));
        if (!fits_a_byte(digits))
            return std::nullopt;
        rest.remove_prefix(digits.size());
    }
    const std::string_view address = text.substr(0, text.size() - rest.size());
    if (!rest.empty() && !skip_separator(rest, separator))
        return std::nullopt;
    return ParsedAddress{address, rest};
}

auto KivtUtility::parse_inet6_addr(std::string_view text, char separator, Brackets brackets) noexcept
    -> std::optional<ParsedAddress> {
    ParsedAddress parsed{text, {}};
    std::string_view address = text;
    if (brackets == Brackets::kRequired) {
        const std::size_t close = text.find(']');
        if (!text.starts_with('[') || close == text.npos)
            return std::nullopt;
        parsed = {text.substr(1, close - 1), text.substr(close + 1)};
        skip_separator(parsed.rest, separator);
        // A link-local address is reached through one interface, named after it: [fe80::1%eth0].
        const std::size_t percent = parsed.address.find('%');
        if (percent != std::string_view::npos && !is_zone(parsed.address.substr(percent + 1)))
            return std::nullopt;
        address = parsed.address.substr(0, percent);
        if (has_inet6_shape_with_inet_tail(address))
            return parsed;
    }
    return has_inet6_shape(address) ? std::optional(parsed) : std::nullopt;
}

bool KivtUtility::include_inet_addr(const in_addr& network, const in_addr& mask, const in_addr& address) noexcept {
    const bool included = (mask.s_addr & network.s_addr) == (mask.s_addr & address.s_addr);
    zelt_log_debug(kSource, "include_inet_addr given=0x%08X, netaddr[0x%08X, mask=0x%08X], included=%d", address.s_addr,
                   network.s_addr, mask.s_addr, included);
    return included;
}

bool KivtUtility::include_inet6_addr(const in6_addr& network, const in6_addr& mask, const in6_addr& address) noexcept {
    using Words = std::array<std::uint32_t, 4>;
    const auto networks = std::bit_cast<Words>(network);
    const auto masks = std::bit_cast<Words>(mask);
    const auto given = std::bit_cast<Words>(address);
    for (std::size_t i = 0; i < given.size(); ++i) {
        const bool included = (masks[i] & networks[i]) == (masks[i] & given[i]);
        zelt_log_debug(kSource, "include_inet6_addr given[0x%08X, at=%zu], netaddr[0x%08X, mask=0x%08X], included=%d",
                       given[i], i, networks[i], masks[i], included);
        if (!included)
            return false;
    }
    return true;
}

}  // namespace _kiv::transport
