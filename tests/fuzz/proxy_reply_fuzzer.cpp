// A proxy's reply to CONNECT, and the answer to its challenge.

#include <algorithm>

#include "engines/ws/proxy/authorization.h"
#include "tests/fuzz/harness.h"

namespace fuzz {
namespace {

namespace ws = _kiv::ws;

// Between them they have both kinds of line end, several challenges in one field and in repeated
// fields, escaped quotes and a folded line.
constexpr const char* kExamples[] = {
    "HTTP/1.1 200 Connection established\r\n\r\n",
    "HTTP/1.0 407 Who?\nProxy-Authenticate: Negotiate YWJj==, Basic realm=\"a \\\"b\\\"\", charset=UTF-8\n\n",
    "HTTP/1.1 407 Who?\r\nServer: x\r\n"
    "Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth,auth-int\",\r\n opaque=o, algorithm=MD5-sess\r\n"
    "Proxy-Authenticate: Digest realm=r, nonce=n, algorithm=SHA-256, userhash=true, stale=false\r\n\r\n",
};

bool is_one_line(std::string_view text) {
    return std::ranges::none_of(text, ws::is_control);
}

}  // namespace

bool take(ByteView input) {
    // Kept apart from the parsing, so that the parser also meets replies that are cut short.
    const bool is_whole = ws::is_whole_head(text_of(input));
    const std::optional<ws::ProxyReply> reply = ws::parse_proxy_reply(text_of(input));
    if (!reply)
        return false;
    for (const ws::Challenge& challenge : reply->challenges)
        require(is_one_line(challenge.parameter("realm")), "a realm is fit for the terminal");

    // Null when no challenge can be answered; such a reply is accepted only if it reports success.
    const ws::Challenge* const chosen = ws::choose_challenge(reply->challenges);
    if (chosen) {
        // All but the challenge is fixed, so the same input gives the same answer when it is
        // replayed. Text from the proxy goes into the answer, hence the check below.
        const zelt::SecretText answer =
            ws::authorization_for(*chosen, {"alice", zelt::SecretText("secret")}, {"CONNECT", "srv:443", "0a4f113b"});
        require(is_one_line(answer.view()), "a proxy cannot add a header to our request");
    }
    return is_whole && (chosen || reply->is_success());
}

std::vector<Bytes> make_seeds() {
    std::vector<Bytes> seeds;
    for (const char* example : kExamples)
        seeds.push_back(copy_of(bytes_of(example)));
    return seeds;
}

}  // namespace fuzz
