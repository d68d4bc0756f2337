#pragma once

// What a proxy answers to CONNECT (RFC 9110, sections 9.3.6 and 11).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace _kiv::ws {

inline constexpr std::size_t kMaxProxyReplySize = 16'384;

/// One way to authenticate that a proxy offers. The scheme and the parameters' names are in lower case.
struct Challenge {
    std::string scheme;
    std::map<std::string, std::string, std::less<>> parameters = {};

    /// Empty when there is none.
    std::string_view parameter(std::string_view name) const;
};

struct ProxyReply {
    int status = 0;
    std::vector<Challenge> challenges = {};

    bool is_success() const noexcept { return status / 100 == 2; }
    bool wants_credentials() const noexcept { return status == 407; }
};

/// Whether the text ends with the blank line that ends a reply's head.
bool is_whole_head(std::string_view text) noexcept;

/// Takes any bytes; nothing unless they are the head of an HTTP/1 reply. A challenge that is malformed is left out.
/// No parameter holds a control character, so a realm may be shown and a nonce sent back.
std::optional<ProxyReply> parse_proxy_reply(std::string_view head);

constexpr bool is_control(char character) noexcept {
    return static_cast<unsigned char>(character) < ' ' || character == '\x7f';
}

}  // namespace _kiv::ws
