/*
 * Checks how the client picks a proxy, reads its reply, answers its challenge and tunnels through
 * it. The early tests hand strings straight to the functions concerned. converse() then plays a
 * scripted proxy on a loopback socket and keeps the requests it got, and the last suite drives a
 * real Squid with each kind of authentication. The test of the choice changes the environment of
 * the whole process, so it removes both variables again before it ends.
 */
#include <gmock/gmock.h>

#include "engines/ws/proxy/authorization.h"
#include "engines/ws/proxy/choice.h"
#include "tests/engines/ws/pair.h"
#include "tests/support/pki.h"
#include "tests/support/squid.h"

namespace _kiv::ws {
namespace {

using test::ProxyAuthentication;
using test::Squid;
using test::WsHandle;
using test::WsPair;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using zelt::SecretText;

// Folds address and login into one string that a test can compare: "direct" without a proxy,
// "given:1" without a login, "given:1 user password" with one. The no_proxy lists below are
// matched against the default host.
std::string route(const WsProxyOptions& options, std::string_view host = "files.example.org") {
    const std::optional<Proxy> proxy = choose_proxy(options, host);
    if (!proxy)
        return "direct";
    const auto& login = proxy->credentials;
    return proxy->address.authority() + (login ? " " + login->user + " " + std::string(login->password.view()) : "");
}

// The text goes into the head unchanged, so a case may bring a line break and a second header of
// its own.
ProxyReply challenge_reply(const std::string& challenges) {
    return parse_proxy_reply("HTTP/1.1 407 Who?\r\nproxy-authenticate: " + challenges + "\r\n\r\n").value();
}

TEST(WsProxyChoice, FollowsTheSettingsThenTheEnvironment) {
    // Both spellings go first, or a proxy set on the machine that runs the tests would change the
    // first result.
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    EXPECT_EQ(route({}), "direct");
    setenv("HTTP_PROXY", "upper", 1);
    EXPECT_EQ(route({}), "upper:80");
    // From here on both variables are set and the lower-case one wins. It stays set for the lists
    // below, where a host that is not exempt must therefore give lower:3128.
    setenv("http_proxy", "http://lower:3128/", 1);
    EXPECT_EQ(route({}), "lower:3128");
    EXPECT_EQ(route({.proxy = "[::1]:8080"}), "[::1]:8080");
    // The login ends at the last @ and the user at the first colon. So "a%20b" becomes "a b", and
    // "p@ss:%4g%25" becomes "p@ss:%4g%", because %4g is no valid escape and stays as it is.
    EXPECT_EQ(route({.proxy = "http://a%20b:p@ss:%4g%25@given:1"}), "given:1 a b p@ss:%4g%");
    EXPECT_EQ(route({.proxy = "given:1", .direct = true}), "direct");

    // An entry matches the host itself or a parent domain, in either case of letters, with or
    // without a leading dot or "*.".
    for (const char* list : {"*", "other, Example.ORG", ".example.org", "*.example.org", "files.example.org"})
        EXPECT_EQ(route({.no_proxy = list}), "direct") << list;
    // Near misses: "ample.org" ends the host name but not at a dot, "files" is only its first
    // label, ",." holds no name, and the last is longer than the host.
    for (const char* list : {"ample.org", "files", ",.", "more.files.example.org"})
        EXPECT_EQ(route({.no_proxy = list}), "lower:3128") << list;
    // A setting that cannot be used must throw, not fall back on a direct connection. 65536 is one
    // more than a port can be.
    for (const char* text : {"host:", "host:0", "host:65536", "host:1x", ":80", "[::1", "https://a:b@host:443"})
        EXPECT_THROW(route({.proxy = text}), std::system_error) << text;
    // This cut is made at the last @ too; at the first one, "ss@given:1" would keep a piece of the
    // password.
    EXPECT_EQ(without_credentials("http://a:p@ss@given:1"), "http://given:1");
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
}

TEST(WsProxyReply, TakesOnlyAWholeHttpHead) {
    // Bare line feeds, version 1.0 and a missing reason phrase are all accepted.
    EXPECT_TRUE(parse_proxy_reply("HTTP/1.0 200\n\n").value().is_success());
    for (const char* text : {"", "\n\n", "HTTP/1.1 200 OK\r\n", "HTTP/1.1 2000 OK\r\n\r\n", "HTTP/1.1 -20 OK\r\n\r\n",
                             "SSH-2.0 200 OK\r\n\r\n"})
        EXPECT_FALSE(parse_proxy_reply(text)) << text;
}

TEST(WsProxyReply, TheBestChallengeThatIsSoundWins) {
    // Each pair holds a field and the realm of the challenge that should win. Digest beats Basic
    // wherever it stands, even in a second header, but only if it can be answered: with SHA-1 the
    // choice falls back on Basic, and with auth-int as the only qop nothing is left. A control
    // character in the realm, an open quotation or a parameter without a scheme also gives "none".
    const std::pair<const char*, const char*> cases[] = {
        {R"(Basic realm="a, \"b\"")", R"(a, "b")"},
        {"Negotiate YWJj==, Basic realm=b,\r\n\tDIGEST Realm = \"d\", nonce=\"n\", qop=\"auth-int, auth\"", "d"},
        {"Basic realm=b\r\nProxy-Authenticate: Digest realm=d, nonce=n", "d"},
        {"Digest realm=d, nonce=n, algorithm=SHA-1, Basic realm=b", "b"},
        {"Digest realm=d, nonce=n, qop=auth-int", "none"},
        {"Basic realm=\"\x1b[2J\"", "none"},
        {"Basic realm=\"open\\", "none"},
        {"realm=x, =, \"", "none"},
    };
    for (const auto& [field, realm] : cases) {
        const ProxyReply reply = challenge_reply(field);
        const Challenge* const chosen = choose_challenge(reply.challenges);
        EXPECT_EQ(chosen ? chosen->parameter("realm") : "none", realm) << field;
    }
}

TEST(WsProxyAuthorization, MatchesTheExamplesOfTheRfcs) {
    // Takes the first challenge without choosing, and passes a fixed client nonce, since a random
    // one would give another digest on each run.
    const auto answer = [](const std::string& field, const std::string& user, const char* password) {
        return std::string(authorization_for(challenge_reply(field).challenges.at(0), {user, SecretText(password)},
                                             {"GET", "/dir/index.html", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"})
                               .view());
    };
    EXPECT_EQ(answer("Basic realm=x", "Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    const std::string digest = R"(Digest realm="http-auth@example.org", qop="auth, auth-int", opaque="FQhe", )"
                               R"(nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", algorithm=)";
    EXPECT_THAT(answer(digest + "MD5", "Mufasa", "Circle of Life"),
                HasSubstr(R"(response="8ca523f5e9506fed4657c9700eebdbec", opaque="FQhe")"));
    EXPECT_THAT(answer(digest + "SHA-256", "Mufasa", "Circle of Life"),
                HasSubstr("753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"));
    EXPECT_THAT(answer(digest + "MD5", "a\"b", ""), HasSubstr(R"(username="a\"b")"));
    // The line break would otherwise start a header line of the user's making.
    EXPECT_THROW(answer(digest + "MD5", "a\r\nHost: b", ""), std::system_error);
}

/// Gives each connection the next reply; returns the client's error and the requests.
std::pair<int, std::vector<std::string>> converse(const std::vector<std::string>& replies, const char* server = "::1") {
    const test::ListeningSocket proxy;
    auto requests = std::async(std::launch::async, [&] {
        std::vector<std::string> seen;
        for (const std::string& reply : replies) {
            const zelt::Descriptor connection = proxy.accept();
            std::string& request = seen.emplace_back();
            // Reads single bytes so as to stop exactly at the end of the head. If the client hangs
            // up earlier, what came so far is kept.
            for (char byte = 0; !is_whole_head(request) && read(connection.get(), &byte, 1) == 1;)
                request += byte;
            // The client may have closed already; without the flag, SIGPIPE would then end the
            // test program.
            send(connection.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        return seen;
    });
    const WsHandle client(ws_socket_new({.route = {.proxy = "me:secret@127.0.0.1:" + std::to_string(proxy.port)}}));
    const int error = ws_socket_connect(client, server, 874, {}) == 0 ? 0 : errno;
    // Comes before requests.get(), which waits for the thread: a client that gives up early leaves
    // it in accept(). The error is taken before this call, which could change errno.
    proxy.stop();
    return {error, requests.get()};
}

TEST(WsProxy, ARefusalOrAnEndlessReplyFailsTheConnection) {
    const auto [error, requests] = converse({"HTTP/1.1 403 Forbidden\r\n\r\n"});
    EXPECT_EQ(error, ECONNREFUSED);
    // The proxy setting holds a login, yet the first request does not show it; it is sent only in
    // answer to a challenge.
    EXPECT_THAT(requests, ElementsAre("CONNECT [::1]:874 HTTP/1.1\r\nHost: [::1]:874\r\n\r\n"));
    // The zone means something only on this host, so the proxy does not get to see it.
    EXPECT_THAT(converse({"HTTP/1.1 403 Forbidden\r\n\r\n"}, "fe80::1%eth0").second,
                ElementsAre("CONNECT [fe80::1]:874 HTTP/1.1\r\nHost: [fe80::1]:874\r\n\r\n"));
    // The value of X alone is as long as the limit, so the head as a whole exceeds it.
    EXPECT_EQ(converse({"HTTP/1.1 200 OK\r\nX: " + std::string(kMaxProxyReplySize, 'x') + "\r\n\r\n"}).first, EPROTO);
    EXPECT_EQ(converse({"HTTP/1.1 200 OK\r\n"}).first, ECONNRESET);
}

TEST(WsProxy, AStaleNonceGetsOneMoreAnswer) {
    // With stale=true the proxy says that the nonce was too old, not that the login was wrong.
    const auto challenge = [](const std::string& nonce) {
        return "HTTP/1.1 407 Who?\r\nProxy-Authenticate: Digest realm=r, stale=true, nonce=" + nonce + "\r\n\r\n";
    };
    const auto [error, requests] = converse({challenge("first"), challenge("second"), challenge("third")});
    EXPECT_EQ(error, EACCES);
    // One request without a login and one answer each to the first two nonces. The third challenge
    // is just as stale, but it ends the attempt, so a proxy cannot keep the client going for ever.
    EXPECT_THAT(requests, ElementsAre(Not(HasSubstr("Authorization")), HasSubstr("first"), HasSubstr("second")));
}

// Indexed by the position of the value in the list below, so both must keep the same order.
constexpr const char* kSchemes[] = {"Open", "Basic", "Digest"};

class WsSquid : public testing::TestWithParam<ProxyAuthentication> {};

INSTANTIATE_TEST_SUITE_P(, WsSquid,
                         testing::Values(ProxyAuthentication::kNone, ProxyAuthentication::kBasic,
                                         ProxyAuthentication::kDigest),
                         [](const auto& row) { return kSchemes[row.index]; });

TEST_P(WsSquid, TunnelsPlainAndTlsForTheRightPasswordOnly) {
    const Squid squid(GetParam());
    const bool open = GetParam() == ProxyAuthentication::kNone;
    std::vector<std::string> questions;
    // The callback captures this by reference, so a later change reaches the next attempt.
    std::string password = Squid::kPassword;
    test::WsAttempt attempt{.client = {.route = {.proxy = squid.address()}},
                            .ask = [&](const std::string& proxy_name, const std::string& realm) {
                                questions.push_back(proxy_name + " " + realm);
                                return WsCredentials{Squid::kUser, SecretText(password)};
                            }};
    std::uint16_t port = 0;
    {
        // The pair closes at the end of the block, before Squid is asked about the tunnel; hence
        // the port is kept outside.
        const WsPair plain(attempt);
        EXPECT_TRUE(plain.carries_bytes());
        port = plain.port;
        EXPECT_EQ(ws_socket_get_server_port(plain.client), port);
        EXPECT_EQ(ws_socket_get_server_port(plain.server), port);
    }
    EXPECT_TRUE(squid.has_tunnelled_to(port));

    test::Pki pki;
    attempt.client.tls = {.ca_file = pki.make_ca("root")};
    attempt.server = {pki.make_certificate("server", {.issuer = "root", .extensions = "subjectAltName = IP:127.0.0.1"}),
                      pki.rsa_key()};
    EXPECT_TRUE(WsPair(attempt).carries_bytes());
    password = "wrong";
    EXPECT_EQ(WsPair(attempt).error, open ? 0 : EACCES);
    // One question for each of the three attempts so far: a wrong password is not asked for again.
    // An open proxy causes none, which is why the wrong password did no harm there.
    EXPECT_EQ(questions, std::vector<std::string>(open ? 0 : 3, "127.0.0.1 Tests only"));

    attempt.ask = nullptr;
    EXPECT_EQ(WsPair(attempt).error, open ? 0 : EACCES);
    // The login now comes from the setting, with %40 for the @ in the password, so no callback is
    // needed.
    attempt.client.route.proxy = "http://carol:open%40sesame@" + squid.address();
    EXPECT_TRUE(WsPair(attempt).carries_bytes());
}

}  // namespace
}  // namespace _kiv::ws
