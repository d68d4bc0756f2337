/*
 * Tests removal over the WebSocket transports, plain and with TLS, directly and through proxies.
 * The fixture's constructor sets matching options for server and client from the test's parameter,
 * so one test body serves both transports. Real proxies cover tunnelling and logins, while a small
 * scripted proxy gives fixed answers to reach the failures in between. Most failure tests check
 * three things together: the exit line, the message for the user, and that the target file still
 * exists.
 */
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/fixture.h"
#include "tests/e2e/listeners.h"
#include "tests/support/eventually.h"
#include "tests/support/lossy_network.h"
#include "tests/support/squid.h"
#include "tests/support/tinyproxy.h"

namespace test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

constexpr char kNoConnection[] = "EXIT 71 REASON B002";
constexpr char kNotTrusted[] = "EXIT 79 REASON 9009";

/// A proxy that gives each request one answer, and holds the connection until it ends or closes it at once.
class AnsweringProxy {
public:
    // A complete refusal. The zero length tells the client that no body follows, so it need not
    // wait for the connection to close.
    static constexpr std::string_view kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
    static constexpr std::string_view kTunnelled = "HTTP/1.1 200 Connection established\r\n\r\n";
    static constexpr std::string_view kWantsCredentials =
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"office\"\r\n"
        "Content-Length: 0\r\n\r\n";

    enum class Then { kHolds, kCloses };

    // The listening socket exists before its port is asked for, and the thread starts last. A
    // client may therefore connect as soon as the constructor returns.
    explicit AnsweringProxy(std::string_view answer, Then then = Then::kHolds)
        : answer_(answer), then_(then), port_(listen_on_loopback(listener_, 4)), answering_([this] { answer_all(); }) {}
    AnsweringProxy(const AnsweringProxy&) = delete;
    AnsweringProxy& operator=(const AnsweringProxy&) = delete;
    // Ends the wait in `accept`.
    ~AnsweringProxy() { shutdown(listener_.get(), SHUT_RDWR); }

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    bool has_answered() const { return answered_ > 0; }

private:
    void answer_all() {
        // Clients are served one after another. The loop ends when `accept` fails, which the
        // destructor brings about by shutting the listener down.
        while (zelt::Descriptor client{accept(listener_.get(), nullptr, nullptr)}) {
            std::string request;
            std::array<char, 512> buffer{};
            // Reads up to the blank line that ends an HTTP request. The search covers the whole
            // text so far, so an end that is split between two reads is found too. `count` starts
            // at 1 just to enter the loop; a closed connection (0) or an error (-1) leaves it.
            for (ssize_t count = 1; count > 0 && request.find("\r\n\r\n") == std::string::npos;) {
                count = recv(client.get(), buffer.data(), buffer.size(), 0);
                // An error gives -1, which would become a huge length if it were passed on as a
                // size.
                request.append(buffer.data(), std::max<ssize_t>(count, 0));
            }
            // An empty answer sends nothing, so with `kCloses` the client sees the connection end
            // without a reply. MSG_NOSIGNAL keeps a client that has already left from killing the
            // test with SIGPIPE.
            send(client.get(), answer_.data(), answer_.size(), MSG_NOSIGNAL);
            // A client that is not moved into `held_` is closed at the end of this round of the
            // loop.
            if (then_ == Then::kHolds)
                held_.push_back(std::move(client));
            // Counted after the send, so whoever sees `has_answered` knows that the answer is
            // already on its way.
            ++answered_;
        }
    }

    // A view, not a copy: the text must outlive the proxy. The constants above and string literals
    // do.
    std::string_view answer_;
    Then then_;
    zelt::Descriptor listener_{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    std::uint16_t port_ = 0;
    std::vector<zelt::Descriptor> held_;
    std::atomic<int> answered_ = 0;
    // Declared last, so that it is destroyed and joined first. The thread uses the members above
    // until then.
    std::jthread answering_;
};

/// The parameter is the transport's name.
class WebSocket : public EndToEnd, public testing::WithParamInterface<std::string> {
protected:
    WebSocket() {
        tree.write("a");
        server_options = {"--transport=" + GetParam()};
        client_options = {"--" + GetParam()};
        // For "wss" the client is told to trust a new CA, and the server gets a certificate issued
        // by it. The CA is made first because the certificate names it as its issuer.
        if (GetParam() == "wss") {
            client_options.push_back("--config-option=WSSCACertificateFile " + pki.make_ca("root"));
            server_options = server_options + certified("server", {.issuer = "root"});
        }
    }

    /// The server's options for a new certificate, which names its address unless told otherwise.
    Words certified(const std::string& name, CertificateOptions options) {
        if (options.extensions.empty())
            options.extensions = "subjectAltName = IP:127.0.0.1";
        return {"--tls-certificate=" + pki.make_certificate(name, options), "--tls-key=" + pki.rsa_key()};
    }
};

// The parameter doubles as the test's name, so the cases end in /ws and /wss.
INSTANTIATE_TEST_SUITE_P(, WebSocket, testing::Values("ws", "wss"), [](const auto& row) { return row.param; });

TEST_P(WebSocket, RemovesALargeTreeAndKeepsStatistics) {
    populate("many", 5000);
    const Outcome outcome = kdel({"-R", "--config-option=TransportStatLog yes", at("many")});
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_EQ(outcome.err, "");
    EXPECT_THAT(entries(), SizeIs(5000));
    // The file from the constructor lies outside the removed directory and must survive.
    EXPECT_THAT(tree.list(), ElementsAre("a"));
    EXPECT_THAT(shell("cat .kiv.statistics.transport.ws*", work.path()),
                HasSubstr("Foreign 127.0.0.1:" + std::to_string(port()) + "\nDate_Time, Tx (bytes)"));
}

TEST_P(WebSocket, AsksAndReportsFailures) {
    tree.write("b");
    EXPECT_EQ(kdel({at("missing")}).status, 90);
    // The answers go to the questions in order: "no" keeps a, "yes" removes b.
    kdel({"-i", at("a"), also("b")}, "no\nyes\n");
    EXPECT_THAT(tree.list(), ElementsAre("a"));
}

TEST_P(WebSocket, ASignalOrALostServerEndsARunThatWaits) {
    const auto interrupted = start_kdel({"-i", at("a")});
    ASSERT_TRUE(interrupted->await_output("[yes/no]"));
    interrupted->signal(SIGINT);
    EXPECT_TRUE(ended(interrupted->wait(), "EXIT 99 REASON 9FFD"));

    // The server is killed while the question is open, so the "yes" typed afterwards has nobody to
    // carry it out. The run that follows finds no server at all and must fail while connecting.
    const auto deserted = start_kdel({"-i", at("a")});
    ASSERT_TRUE(deserted->await_output("[yes/no]"));
    kill_server();
    deserted->type("yes\n");
    EXPECT_NE(deserted->wait().status, 0);
    EXPECT_TRUE(ended(kdel({at("a")}), kNoConnection));
    EXPECT_TRUE(tree.has("a"));
}

TEST_P(WebSocket, TakesTheProxyOfTheEnvironmentUnlessToldToGoDirect) {
    const Squid squid;
    environment = Words{"http_proxy=http://" + squid.address()} + environment;
    EXPECT_TRUE(succeeded(kdel({at("a")})));
    EXPECT_TRUE(squid.has_tunnelled_to(port()));

    tree.write("a");
    // Put in front of the entry for Squid, which stays in the list. The failure below shows that
    // the front entry is used, and the last run that the direct option passes over it.
    environment = Words{"http_proxy=127.0.0.1:1"} + environment;
    EXPECT_TRUE(ended(kdel({at("a")}), kNoConnection));
    EXPECT_TRUE(succeeded(kdel({"--ws-proxy-direct", at("a")})));
}

TEST_P(WebSocket, SaysWhatCouldNotBeReached) {
    const std::string target = ":" + std::to_string(port()) + ":" + (tree / "a");
    // Four ways to be stuck: a server that never answers, a proxy that refuses, one that closes
    // without a word, and one that closes in the middle of its status line.
    const Unanswered silent(1);
    const AnsweringProxy forbidding(AnsweringProxy::kForbidden);
    const AnsweringProxy closing("", AnsweringProxy::Then::kCloses);
    const AnsweringProxy cut_short("HTTP/1.1 200 Connection est", AnsweringProxy::Then::kCloses);
    // Each case pairs the arguments with the sentence the user must see. The host name with U+200B
    // in it must be printed with that invisible character as its UTF-8 bytes, \xE2\x80\x8B, so
    // that the user can spot it.
    const std::pair<Words, std::string> cases[] = {
        {{"alice@nothere.invalid" + target}, "The name of the server, nothere.invalid, was not found: "},
        {{"--ws-proxy=nothere.invalid:3128", "alice@127.0.0.1" + target},
         "The name of the proxy, nothere.invalid, was not found: "},
        {{"--ws-proxy=not\u200Bhere.invalid:3128", "alice@127.0.0.1" + target},
         "The name of the proxy, not\\xE2\\x80\\x8Bhere.invalid, was not found: "},
        {{"--ws-proxy=127.0.0.1:1", "alice@127.0.0.1" + target},
         "No connection to the proxy 127.0.0.1:1: Connection refused."},
        {{"--ws-proxy=" + forbidding.address(), "alice@127.0.0.1" + target}, "The proxy answered with status 403.\n"},
        {{"--ws-proxy=" + closing.address(), "alice@127.0.0.1" + target},
         "The proxy closed the connection without an answer.\n"},
        {{"--ws-proxy=" + cut_short.address(), "alice@127.0.0.1" + target},
         "The proxy closed the connection in the middle of its answer.\n"},
        {{"--config-option=TransportTimeout 3", "alice@127.0.0.1:" + std::to_string(silent.port()) + ":/a"},
         "The connection was given up"},
    };
    for (const auto& [arguments, complaint] : cases) {
        const Outcome outcome = kdel(arguments);
        EXPECT_TRUE(ended(outcome, kNoConnection));
        // The specific complaint must not come with a general system error that would point the
        // user elsewhere.
        EXPECT_THAT(outcome.out, AllOf(HasSubstr(complaint), Not(HasSubstr("No route to host")),
                                       Not(HasSubstr("Protocol error")), Not(HasSubstr("reset by peer"))));
    }
    EXPECT_TRUE(tree.has("a"));
}

TEST_P(WebSocket, AnInterruptEndsAWaitWithoutATimeOutOnAProxyThatFallsSilent) {
    // It reports an open tunnel and then holds the connection without sending more, so the client
    // waits for a server that never speaks.
    const AnsweringProxy silent(AnsweringProxy::kTunnelled);
    const auto client = start_kdel({"--config-option=TransportTimeout 0", "--ws-proxy=" + silent.address(), at("a")});
    // The signal must arrive after the proxy's answer, or the test would interrupt an earlier
    // step.
    ASSERT_TRUE(eventually([&] { return silent.has_answered(); }));
    client->signal(SIGINT);
    ASSERT_TRUE(eventually([&] { return client->has_ended(); }));
    EXPECT_TRUE(ended(client->wait(), "EXIT 99 REASON 9FFD"));
    EXPECT_TRUE(tree.has("a"));
}

TEST_P(WebSocket, AnInterruptAtAProxysQuestionGivesUpAndBlamesNoProxy) {
    // The realm "office" in this answer is what the question below repeats.
    const AnsweringProxy asking(AnsweringProxy::kWantsCredentials);
    const auto client = start_kdel({"--ws-proxy=" + asking.address(), at("a")});
    ASSERT_TRUE(client->await_output("Login as for an HTTP proxy (127.0.0.1) of office:"));
    client->signal(SIGINT);
    const Outcome outcome = client->wait();
    EXPECT_TRUE(ended(outcome, "EXIT 99 REASON 9FFD"));
    // Giving up at the question is not a refusal: neither the credentials nor errno 13, which is
    // "Permission denied" on Linux, may be blamed.
    EXPECT_THAT(outcome.out + outcome.err, AllOf(HasSubstr("The connection was given up"),
                                                 Not(HasSubstr("credentials")), Not(HasSubstr("errno=13"))));
    EXPECT_TRUE(tree.has("a"));
}

TEST_P(WebSocket, AsksForAProxysCredentialsAndNeedsTheRightOnes) {
    // Squid asks again when the credentials are wrong, and tinyproxy answers 401.
    const auto check = [&](std::uint16_t port, const std::string& password, const std::string& realm) {
        // The same arguments serve both runs, so the password typed is the only difference between
        // refusal and success.
        const Words arguments{"--ws-proxy=127.0.0.1:" + std::to_string(port), at("a")};
        const std::string user = Squid::kUser + std::string("\n");
        tree.write("a");
        const Outcome refused = kdel(arguments, user + "wrong\n");
        EXPECT_TRUE(ended(refused, kNoConnection));
        // On Linux errno 111 is "Connection refused", which would be misleading here, as the proxy
        // was reached and did answer.
        EXPECT_THAT(refused.out, AllOf(HasSubstr("The proxy refused the credentials: Permission denied.\n"),
                                       Not(HasSubstr("status")), Not(HasSubstr("errno=111"))));
        EXPECT_TRUE(tree.has("a"));

        const Outcome outcome = kdel(arguments, user + password + "\n");
        EXPECT_TRUE(succeeded(outcome));
        EXPECT_THAT(outcome.out, HasSubstr("Login as for an HTTP proxy (127.0.0.1) of " + realm + ":"));
        EXPECT_THAT(tree.list(), IsEmpty());
    };
    // The temporary proxy lives until the end of the full expression, so it runs for the whole of
    // `check`. The same holds for tinyproxy below.
    for (const ProxyAuthentication scheme : {ProxyAuthentication::kBasic, ProxyAuthentication::kDigest})
        check(Squid(scheme).port(), Squid::kPassword, Squid::kRealm);
    check(Tinyproxy(std::pair(Squid::kUser, "sesame")).port(), "sesame", Tinyproxy::kRealm);
}

// The proxy's name stands for ::1 first, where every packet is lost, and the proxy listens on 127.0.0.1 alone.
TEST_P(WebSocket, AProxysAddressThatLosesEveryPacketIsLeftForTheNext) {
    const LossyNetwork network;
    // Server, client and proxy are started through the same launcher, so that they meet in one
    // network.
    server_launcher = client_launcher = network.launcher();
    const Tinyproxy proxy(std::nullopt, network.launcher());
    environment.push_back("NSS_WRAPPER_HOSTS=" + home.write("hosts", "::1 proxy.test\n127.0.0.1 proxy.test\n"));
    const std::string port_text = std::to_string(proxy.port());
    const auto began = std::chrono::steady_clock::now();
    const Outcome outcome = kdel({"--config-option=TransportTimeout 2", "--ws-proxy=proxy.test:" + port_text, at("a")});
    // At least one full time-out of 2 seconds must have passed. A faster run would mean that the
    // lossy address was not tried and waited for.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_THAT(outcome.out,
                HasSubstr("Connecting to proxy.test (::1) port " + port_text + " was failed: Connection timed out."));
    EXPECT_FALSE(tree.has("a"));
}

// A suite of its own, so that the tests on certificates run with "wss" alone.
class SecureWebSocket : public WebSocket {};

INSTANTIATE_TEST_SUITE_P(, SecureWebSocket, testing::Values("wss"), [](const auto& row) { return row.param; });

TEST_P(SecureWebSocket, AFaultyCertificateIsNotTrustedAndRemovesNothingUnlessItsCheckIsOff) {
    const Squid squid;
    const std::string revoked_name = "WSSIgnoreRevocation";
    // `key` is the option that turns off one check and also the name of the certificate;
    // `objection` is the reason the client must print. The certificate without an issuer is
    // self-signed, and the one for DNS:elsewhere lists no IP address.
    const struct {
        std::string key;
        CertificateOptions certificate;
        std::string objection;
    } cases[] = {
        {"WSSIgnoreUnknownCA", {}, "self-signed certificate"},
        {"WSSIgnoreCertificateDateInvalid",
         {.issuer = "root", .validity = Validity::kExpired},
         "certificate has expired"},
        {"WSSIgnoreCertificateCNInvalid",
         {.issuer = "root", .extensions = "subjectAltName = DNS:elsewhere"},
         "IP address mismatch"},
        {revoked_name, {.issuer = "root"}, "certificate revoked"},
    };
    for (const auto& [key, certificate, objection] : cases) {
        SCOPED_TRACE(key);
        start_server(certified(key, certificate));
        Words trust;
        // Revocation shows only in a CRL, so this case trusts a file that joins the CA's
        // certificate with its list. The certificate is revoked before the list is made, or it
        // would be missing from it.
        if (key == revoked_name) {
            pki.revoke(key);
            trust = {"--config-option=WSSCACertificateFile " +
                     pki.join("trusted", {pki.certificate("root"), pki.make_crl("root")})};
        }
        tree.write("a");
        // Two files, because two runs succeed below: one with the single check off removes a, one
        // with checking off altogether removes b.
        tree.write("b");
        const Outcome refused = kdel(trust + Words{at("a")});
        EXPECT_TRUE(ended(refused, kNotTrusted));
        EXPECT_THAT(refused.out, HasSubstr("The certificate of 127.0.0.1 was refused: " + objection + ".\n"));
        EXPECT_THAT(refused.out,
                    AllOf(HasSubstr("The server's certificate was refused."), Not(HasSubstr("Permission denied"))));
        // A tunnel through a proxy must not weaken the check: the same certificate is refused
        // there too.
        EXPECT_TRUE(ended(kdel(trust + Words{"--ws-proxy=" + squid.address(), at("a")}), kNotTrusted));
        EXPECT_TRUE(tree.has("a"));

        EXPECT_TRUE(succeeded(kdel(trust + Words{"--config-option=" + key + " yes", at("a")})));
        EXPECT_TRUE(succeeded(kdel(trust + Words{"--wss-no-check-certificate", at("b")})));
    }
}

TEST_P(SecureWebSocket, AServerWithoutTlsIsNamedAsSuch) {
    // Only the server changes to plain WebSocket. The client keeps its wss options from the
    // constructor, so its handshake meets bytes that are not TLS.
    server_options = {"--transport=ws"};
    start_server();
    const Outcome outcome = kdel({at("a")});
    EXPECT_TRUE(ended(outcome, kNoConnection));
    EXPECT_THAT(outcome.out, AllOf(HasSubstr("The TLS handshake with 127.0.0.1 failed: wrong version number.\n"),
                                   Not(HasSubstr("reason(")), Not(HasSubstr("Protocol error"))));
    EXPECT_TRUE(tree.has("a"));
}

}  // namespace
}  // namespace test
