#include <future>

#include <gmock/gmock.h>

#include "operation/endpoints/connection/socket_utility.h"
#include "operation/endpoints/connection/web_socket_utility.h"
#include "operation/endpoints/connection/xarn_utility.h"
#include "operation/endpoints/exception.h"
#include "operation/endpoints/utility.h"
#include "product/services/signals.h"
#include "protocol/base/exception.h"
#include "runtime/core/scope_exit.h"
#include "tests/engines/ws/pair.h"
#include "tests/engines/xarn/loopback.h"
#include "tests/support/captured_log.h"
#include "tests/support/listening_socket.h"
#include "tests/support/pki.h"
#include "tests/support/started_system.h"
#include "tests/support/thrown.h"

namespace _kiv::node {
namespace {

using proto::interaction::KivpConnectionEvent;
using testing::ElementsAre;

struct Steps : proto::interaction::listener::KivpConnectionEventListener {
    void on_connect_started(const KivpConnectionEvent& event) override { seen += event.get_address(); }
    void on_socket_created(const KivpConnectionEvent&) override { seen += " created"; }
    void on_socket_opened(const KivpConnectionEvent&) override { seen += " opened"; }
    void on_socket_setup(const KivpConnectionEvent&) override { seen += " set"; }
    void on_connecting(const KivpConnectionEvent&) override { seen += " connecting"; }
    void on_connected(const KivpConnectionEvent& event) override {
        seen += " connected";
        cipher = event.get_wss_cipher_name();
    }
    void on_connect_failed(const KivpConnectionEvent& event) override { error_number = event.get_errno(); }

    std::string seen;
    std::string cipher;
    int error_number = -1;
};

struct Connecting : testing::Test {
    zelt::Descriptor connect() {
        return KivnEndPointSocketUtility::connect({"127.0.0.1", server.port, nullptr, &steps}, {.timeout = 60});
    }

    const test::CapturedLog log;
    test::ListeningSocket server;
    Steps steps;
    const ConnectingSocket socket{"test", "socket", ""};
};

TEST_F(Connecting, ReportsEveryStep) {
    EXPECT_TRUE(connect());
    EXPECT_EQ(steps.seen, "127.0.0.1 created opened set connecting connected");
}

TEST_F(Connecting, ARefusalCarriesItsErrorAndTheReason) {
    server.stop();
    const auto failure = test::thrown_by<KivnException>([&] { connect(); });

    EXPECT_EQ(failure.get_message(), "connect failed.");
    EXPECT_EQ(dynamic_cast<const proto::KivpException&>(failure.get_cause()).get_reason(), reason::kConnectFailed);
    EXPECT_EQ(steps.error_number, ECONNREFUSED);
}

TEST_F(Connecting, GoesOnWhileTheConnectionIsInProgress) {
    std::vector<int> errors = {EAGAIN, EINTR, EALREADY, EINPROGRESS};
    const auto attempt = [&] { return errors.empty() ? 0 : (errno = errors.back(), errors.pop_back(), -1); };

    EXPECT_EQ(connect_with_timeout(socket, 0, attempt).error_number, EINPROGRESS);
    EXPECT_TRUE(connect_with_timeout(socket, 60, attempt).connected);
    EXPECT_EQ(log.text(), "");

    errors = {EACCES, EINPROGRESS};
    EXPECT_EQ(connect_with_timeout(socket, 60, attempt).error_number, EACCES);
    EXPECT_THAT(log.text(), testing::HasSubstr("Error in connecting on a socket (errno=13)."));
    EXPECT_THAT(log.text(), testing::Not(testing::HasSubstr("errno=115")));
}

// An attempt that gives each of its addresses the time-out may go on for several of them, and tells when it ends.
TEST_F(Connecting, AnAttemptThatKeepsTimeItselfEndsAtItsOwnTimeOut) {
    const ConnectingSocket timing{.source = "test", .kind = "socket", .id = "", .keeps_time = true};
    int calls = 0;
    const auto attempt = [&] { return usleep(20'000), errno = ++calls < 100 ? EINPROGRESS : ETIMEDOUT, -1; };
    const ConnectResult timed_out = connect_with_timeout(timing, 1, attempt);
    EXPECT_EQ(calls, 100);
    EXPECT_FALSE(timed_out.connected || timed_out.error_number != 0);
    EXPECT_THAT(log.text(), testing::ContainsRegex("A transport on a socket connecting was timed out \\(elapsed=[0-9]+ "
                                                   "sec\\)"));
    EXPECT_THAT(log.text(), testing::Not(testing::HasSubstr("errno=")));
}

TEST_F(Connecting, ASignalOrTheTimeOutEndsItWithoutAnError) {
    const auto never = [] { return usleep(20'000), errno = EALREADY, -1; };
    const ConnectResult timed_out = connect_with_timeout(socket, 1, never);
    EXPECT_FALSE(timed_out.connected || timed_out.error_number != 0);

    const zelt::ScopeExit forget([] { _std::signal::store_signal(0); });
    _std::signal::store_signal(SIGINT);
    const ConnectResult stopped = connect_with_timeout(socket, 3600, never);
    EXPECT_FALSE(stopped.connected || stopped.error_number != 0);
}

TEST_F(Connecting, OverXarnSendsToTheUdpPortAndNamesTheLogicalOne) {
    const test::StartedSystem system;
    const test::XarnServer peer;
    proto::ConnectionSettings settings{.timeout = 60,
                                       .xarn = {.send_buffer = 1'000, .receive_buffer = 1'000, .mss = -1}};
    const auto connect_to = [&](std::uint16_t port) {
        return test::XarnHandle(
            KivnEndPointXarnUtility::connect({"127.0.0.1", port, nullptr, &steps}, peer.udp_port, settings));
    };
    connect_to(test::XarnServer::kLogicalPort);
    EXPECT_EQ(steps.seen, "127.0.0.1 created opened set connecting connected");

    EXPECT_EQ(test::thrown_by<KivnException>([&] { connect_to(peer.udp_port); }).get_message(), "connect failed.");
    EXPECT_EQ(steps.error_number, ECONNREFUSED);
    settings.xarn.congestion_control = "TARGET";
    EXPECT_EQ(test::thrown_by<KivnException>([&] { connect_to(1); }).get_message(), "socket setup failed.");
}

TEST_F(Connecting, OverWebSocketSetsUpLastAndNamesTheCipher) {
    test::Pki pki;
    const WsServerOptions tls{pki.make_certificate("elsewhere"), pki.rsa_key()};
    auto accepted = std::async(std::launch::async, [&] { return ws_socket_accept(server.accept().release(), tls); });
    const proto::ConnectionSettings settings{.ws = {.ignore_certificate_cn_invalid = true,
                                                    .cipher_suites = "TLS_AES_128_GCM_SHA256",
                                                    .ca_certificate_file = tls.certificate_file,
                                                    .proxy_direct = true}};
    const test::WsHandle client(
        KivnEndPointWebSocketUtility::connect({"127.0.0.1", server.port, nullptr, &steps}, settings, nullptr));
    const test::WsHandle peer(accepted.get());
    EXPECT_EQ(steps.seen, " connecting connected opened set");
    EXPECT_EQ(steps.cipher, "TLS_AES_128_GCM_SHA256");
}

TEST_F(Connecting, ASilentProxyRunsIntoTheTimeOutAndItsPasswordIsNotLogged) {
    zelt_log_set_level(zelt::_std::LogLevel::kDebug);
    const std::string proxy = "127.0.0.1:" + std::to_string(server.port);
    const auto failure = test::thrown_by<KivnException>([&] {
        return KivnEndPointWebSocketUtility::connect({"files", 874, nullptr, &steps},
                                                     {.timeout = 1, .ws = {.proxy = "me:hunter2@" + proxy}}, nullptr);
    });
    EXPECT_EQ(failure.get_message(), "connect failed.");
    EXPECT_THAT(log.text(),
                testing::AllOf(testing::HasSubstr("connect ws_proxy direct=0 " + proxy),
                               testing::HasSubstr("was timed out"), testing::Not(testing::HasSubstr("hunter2"))));
}

TEST(ProxyCredentials, ComeFromTheHandlerUnlessTheyAreTooLongOrItFails) {
    using Response = proto::interaction::KivpWebSocketProxyAuthenticationEventResponse;
    struct Echo : KivnEndPointWebSocketUtility::ProxyAuthenticationHandler {
        std::unique_ptr<Response> handle_event(
            const proto::interaction::KivpWebSocketProxyAuthenticationEvent& event) override {
            if (event.get_name().empty())
                throw std::runtime_error("No terminal.");
            return Response::create(event.get_name(), event.get_realm());
        }
    } echo;

    const std::string longest(255, 'x');
    const WsCredentials answer = ws_auth_callback(longest, "secret", &echo).value();
    EXPECT_EQ(answer.user, longest);
    EXPECT_EQ(answer.password.view(), "secret");
    EXPECT_FALSE(ws_auth_callback(longest + 'x', "secret", &echo));
    EXPECT_FALSE(ws_auth_callback("me", longest + 'x', &echo));
    EXPECT_FALSE(ws_auth_callback("", "secret", &echo));
    EXPECT_FALSE(ws_auth_callback("me", "secret", nullptr));
}

TEST(SessionProperties, OfferWhatTheNodeNamesInItsOrder) {
    KivnInitiatorProperties node;
    node.set_disable_data_integrity_checking(true);
    EXPECT_EQ(KivnEndPointUtility::create_session_properties(2, node, {})->get_integrity_flags_offer(), 0);

    node.set_acceptable_crypt_methods({"AES256/GCM", "AES128/CBC"});
    node.set_ignore_unknown_ca(true);
    node.set_compress(true);
    node.set_content_compress(true);
    node.set_compress_level(6);
    const auto session = KivnEndPointUtility::create_session_properties(2, node, {});
    EXPECT_THAT(session->get_ciphers(), ElementsAre(51, 2));
    EXPECT_EQ(session->get_cipher_flags_offer(), 0xC0);
    EXPECT_EQ(session->get_integrity_flags_offer(), 0x80);
    EXPECT_EQ(session->get_compress_levels_offer(), 128);
    EXPECT_EQ(session->get_compress_flags_offer(), 0x40);
    const auto& checks = session->get_server_verification().certificate;
    EXPECT_TRUE(checks.ignore_unknown_ca && !checks.ignore_common_name && !checks.ignore_date &&
                !checks.ignore_revocation);

    node.add_transport_char_encoding("EBCDIC");
    EXPECT_THROW(KivnEndPointUtility::create_session_properties(2, node, {}), KivnException);
}

}  // namespace
}  // namespace _kiv::node
