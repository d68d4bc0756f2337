/*
 * Decides whether a host is reached through a proxy, and turns the proxy's text into an address
 * and credentials. Exemptions come first, then the text from the options, then the environment.
 * `parse_proxy` has `proxy_text_fault` judge the text before it takes it apart, which is why it
 * may dereference the parsed address. Parsing, checking and logging all cut the text with `split`,
 * so they agree on where the credentials end.
 */
#include "engines/ws/proxy/choice.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "engines/ws/failure.h"
#include "runtime/core/strings.h"

namespace _kiv::ws {
namespace {

using std::string_view;
using zelt::_rt::equals_ignore_case;
using zelt::_rt::starts_with_ignore_case;
using zelt::_rt::zelt_strsep_any;

constexpr string_view kScheme = "http://";
constexpr std::uint16_t kHttpPort = 80;

// Views into the text that was split. `user_info` tells "@host", which has empty credentials, from
// "host", which has none.
struct ProxyText {
    string_view scheme;
    std::optional<string_view> user_info;
    string_view location;
};

ProxyText split(string_view text) {
    const string_view scheme = text.substr(0, starts_with_ignore_case(text, kScheme) ? kScheme.size() : 0);
    text.remove_prefix(scheme.size());
    // The last one, since a password may hold others.
    const std::size_t at = text.rfind('@');
    if (at == string_view::npos)
        return {scheme, std::nullopt, text};
    return {scheme, text.substr(0, at), text.substr(at + 1)};
}

// The whole text must be the number: an empty one, a sign, a blank, trailing characters or an
// overflow, such as 65536 for a port, give nothing.
template <class Number>
std::optional<Number> parse_number(string_view digits, int base) {
    Number number = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), number, base);
    return error == std::errc{} && end == digits.end() ? std::optional(number) : std::nullopt;
}

/// A "%" that no two hexadecimal digits follow stands for itself.
zelt::SecretText percent_decoded(string_view text) {
    constexpr std::size_t kEscapeSize = 3;
    zelt::SecretText decoded;
    while (!text.empty()) {
        // "a%40b" becomes "a@b". In "100%" too little follows, and in "%zz" the digits do not
        // parse, so there the "%" is kept and only one character is consumed.
        const auto byte = text[0] == '%' && text.size() >= kEscapeSize
                              ? parse_number<std::uint8_t>(text.substr(1, kEscapeSize - 1), 16)
                              : std::nullopt;
        const char character = byte ? static_cast<char>(*byte) : text[0];
        decoded.append({&character, 1});
        text.remove_prefix(byte ? kEscapeSize : 1);
    }
    return decoded;
}

// Split at the first colon and decoded afterwards, so an escaped colon can be part of the user
// name: "a%3Ab:c:d" is user "a:b" with password "c:d". Without a colon the whole text is the user
// name and the password is empty.
WsCredentials parse_credentials(string_view user_info) {
    const std::size_t colon = user_info.find(':');
    return {std::string(percent_decoded(user_info.substr(0, colon)).view()),
            percent_decoded(colon == string_view::npos ? "" : user_info.substr(colon + 1))};
}

// "[::1]:3128" gives host "::1" and port 3128, and "proxy" alone gets port 80. An IPv6 address
// without brackets is refused, since its first colon is taken for the one before the port.
std::optional<Address> parse_address(string_view location) {
    if (location.ends_with('/'))
        location.remove_suffix(1);
    const bool bracketed = location.starts_with('[');
    const std::size_t end = location.find(bracketed ? ']' : ':');
    if (bracketed && end == string_view::npos)
        return std::nullopt;
    const string_view host = bracketed ? location.substr(1, end - 1) : location.substr(0, end);
    // The 2 stands for the brackets, which `host` leaves out.
    const string_view rest = location.substr(host.size() + (bracketed ? 2 : 0));

    std::optional<std::uint16_t> port = kHttpPort;
    if (!rest.empty())
        port = rest[0] == ':' ? parse_number<std::uint16_t>(rest.substr(1), 10) : std::nullopt;
    // A port that did not parse and port 0 are refused alike; "proxy:" is among them, having a
    // colon but no digits.
    if (host.empty() || port.value_or(0) == 0)
        return std::nullopt;
    return Address{std::string(host), *port};
}

/// As RFC 3986 has it, which leaves out the colon that would begin a password.
bool is_scheme(string_view text) {
    // Spelled out for ASCII, since `std::isalpha` follows the locale and is undefined for negative
    // characters.
    const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return !text.empty() && is_letter(text[0]) && std::ranges::all_of(text, [&](char c) {
        return is_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

Proxy parse_proxy(string_view text) {
    if (std::string fault = proxy_text_fault(text); !fault.empty())
        refuse_connection(EINVAL, std::move(fault));
    const ProxyText parts = split(text);
    return {*parse_address(parts.location),
            parts.user_info ? std::optional(parse_credentials(*parts.user_info)) : std::nullopt};
}

bool is_in_domain(string_view host, string_view domain) {
    domain.remove_prefix(std::min(domain.find_first_not_of("*."), domain.size()));
    if (domain.empty() || host.size() < domain.size())
        return false;
    const std::size_t start = host.size() - domain.size();
    return equals_ignore_case(host.substr(start), domain) && (start == 0 || host[start - 1] == '.');
}

bool is_listed(string_view host, string_view list) {
    for (string_view entry; zelt_strsep_any(list, ", ", entry);) {
        // "*" has to be tested here: `is_in_domain` would strip it to nothing and match no host.
        if (entry == "*" || is_in_domain(host, entry))
            return true;
    }
    return false;
}

// A variable that is set but empty counts as unset, so the next one is tried. The view is into the
// environment itself.
string_view proxy_of_environment() {
    for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
        if (const char* value = std::getenv(name); value && *value != '\0')
            return value;
    }
    return {};
}

}  // namespace

std::optional<Proxy> choose_proxy(const WsProxyOptions& options, string_view host) {
    // Ahead of any parsing, so a faulty proxy text does not fail a host that needs no proxy.
    if (options.direct || is_listed(host, options.no_proxy))
        return std::nullopt;
    const string_view text = options.proxy.empty() ? proxy_of_environment() : options.proxy;
    return text.empty() ? std::nullopt : std::optional(parse_proxy(text));
}

std::string proxy_text_fault(string_view text) {
    const ProxyText parts = split(text);
    // Another scheme would pass for the start of a user name, and the password would go out in the clear.
    const std::size_t scheme_end = parts.scheme.empty() ? text.find("://") : string_view::npos;
    if (scheme_end != string_view::npos && is_scheme(text.substr(0, scheme_end)))
        return "The proxy's scheme " + std::string(text.substr(0, scheme_end)) +
               ":// is not supported: only http:// is";
    if (scheme_end != string_view::npos || !parse_address(parts.location))
        return "The proxy " + without_credentials(text) + " is not [http://][USER:PASSWORD@]HOST[:PORT]";
    return {};
}

std::string without_credentials(string_view proxy) {
    const ProxyText parts = split(proxy);
    return std::string(parts.scheme).append(parts.location);
}

}  // namespace _kiv::ws
