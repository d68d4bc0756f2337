/*
 * Reads the head of a proxy's HTTP reply into its status and the challenges it makes. The helpers
 * take the unread text by reference and remove what they have read from its front, so the order of
 * the calls is the order of the text. A bad status line voids the whole reply, while a malformed
 * challenge costs only itself and the rest of its field.
 */
#include "engines/ws/proxy/reply.h"

#include <algorithm>

#include "runtime/core/strings.h"

namespace _kiv::ws {
namespace {

using std::string_view;
using zelt::_rt::starts_with_ignore_case;
using zelt::_rt::to_lower;

constexpr string_view kBlanks = " \t";
constexpr string_view kChallengeField = "Proxy-Authenticate:";

constexpr bool is_digit(char character) noexcept {
    return character >= '0' && character <= '9';
}

// Wider than HTTP's own token: "/" passes, so "HTTP/1.1" and Base64 up to its padding are each
// read as one.
constexpr bool is_in_token(char character) noexcept {
    return !is_control(character) && string_view(" \",=").find(character) == string_view::npos;
}

void skip(string_view& rest, string_view characters) {
    // When nothing else is left the search gives `npos`, and removing more than there is would be
    // undefined.
    rest.remove_prefix(std::min(rest.find_first_not_of(characters), rest.size()));
}

bool take(string_view& rest, char character) {
    const bool found = rest.starts_with(character);
    rest.remove_prefix(found ? 1 : 0);
    return found;
}

string_view take_token(string_view& rest) {
    const string_view token(rest.begin(), std::ranges::find_if_not(rest, is_in_token));
    rest.remove_prefix(token.size());
    return token;
}

// Ends at a line feed, with or without a carriage return before it. The last line may lack both.
string_view take_line(string_view& rest) {
    string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(line.size() + 1, rest.size()));
    line.remove_suffix(line.ends_with('\r') ? 1 : 0);
    return line;
}

/// A token or a quoted string.
std::optional<std::string> take_value(string_view& rest) {
    if (!take(rest, '"'))
        return std::string(take_token(rest));
    std::string value;
    while (!take(rest, '"')) {
        // The character after a backslash is taken as it is, so an escaped quotation mark does not
        // end the string. A string that is never closed runs into the empty test and gives
        // nothing.
        take(rest, '\\');
        if (rest.empty() || is_control(rest[0]))
            return std::nullopt;
        value += rest[0];
        rest.remove_prefix(1);
    }
    return value;
}

/// Commas stand between challenges and between their parameters alike; a word that no "=" follows begins a challenge.
std::vector<Challenge> parse_challenges(string_view rest) {
    std::vector<Challenge> challenges;
    for (skip(rest, " \t,"); !rest.empty(); skip(rest, " \t,")) {
        // HTTP compares scheme and parameter names without regard to case; in lower case they can
        // be looked up as "digest" or "nonce". Values keep their case.
        std::string word = to_lower(take_token(rest));
        skip(rest, kBlanks);
        // In `Digest realm="a", Basic realm="b"` both "digest" and "basic" land here, and each
        // takes the parameters after it.
        if (!word.empty() && !rest.starts_with('=')) {
            challenges.push_back({std::move(word)});
            continue;
        }
        // More than one are the padding of another scheme's Base64.
        skip(rest, "=");
        skip(rest, kBlanks);
        std::optional<std::string> value = take_value(rest);
        if (challenges.empty())
            break;
        // The challenge being read is dropped, since its parameters are incomplete, but those
        // before it stay. An empty word may have consumed nothing, so going on could stall.
        if (word.empty() || !value) {
            challenges.pop_back();
            break;
        }
        challenges.back().parameters.emplace(std::move(word), std::move(*value));
    }
    return challenges;
}

std::optional<int> parse_status(string_view line) {
    constexpr string_view kVersion = "HTTP/1.";
    constexpr std::size_t kStatusDigits = 3;
    if (!take_token(line).starts_with(kVersion) || !take(line, ' '))
        return std::nullopt;
    const string_view status = take_token(line);
    if (status.size() != kStatusDigits || !std::ranges::all_of(status, is_digit))
        return std::nullopt;
    // Three digits are certain by now, so `std::stoi` cannot throw.
    return std::stoi(std::string(status));
}

/// A field, with the lines that continue it.
std::string take_field(string_view& rest) {
    // Continuation lines keep their leading blank, which parts them from the text before. The
    // blank line that closes the head comes back as an empty field.
    std::string field(take_line(rest));
    while (!field.empty() && (rest.starts_with(' ') || rest.starts_with('\t')))
        field += take_line(rest);
    return field;
}

}  // namespace

// Gives an empty text for a missing parameter as for an empty one. The view lasts as long as the
// challenge.
string_view Challenge::parameter(string_view name) const {
    const auto found = parameters.find(name);
    return found == parameters.end() ? string_view() : found->second;
}

// Looks only at the end, so text that runs on past the blank line does not count as a whole head.
bool is_whole_head(string_view text) noexcept {
    return text.ends_with("\n\r\n") || text.ends_with("\n\n");
}

std::optional<ProxyReply> parse_proxy_reply(string_view head) {
    if (head.size() > kMaxProxyReplySize || !is_whole_head(head))
        return std::nullopt;
    const std::optional<int> status = parse_status(take_line(head));
    if (!status)
        return std::nullopt;

    ProxyReply reply{*status};
    // `is_whole_head` has made sure of a blank line, which ends the loop. A proxy may send the
    // field several times; the challenges are gathered in order.
    for (std::string field = take_field(head); !field.empty(); field = take_field(head)) {
        if (starts_with_ignore_case(field, kChallengeField))
            std::ranges::move(parse_challenges(string_view(field).substr(kChallengeField.size())),
                              std::back_inserter(reply.challenges));
    }
    return reply;
}

}  // namespace _kiv::ws
