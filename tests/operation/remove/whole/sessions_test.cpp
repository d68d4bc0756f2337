// Removes on sessions that the test has made itself: protected ones, shared ones, and a pair inside the process.

#include "operation/remove/node/in_point.h"
#include "operation/remove/node/loader.h"
#include "operation/remove/node/statistics.h"
#include "operation/remove/session/session_driver.h"
#include "protocol/session/operation/operation_manager.h"
#include "protocol/session/session_handler.h"
#include "tests/operation/remove/whole/fixture.h"
#include "transport/local_loopback.h"

namespace test {
namespace {

using node::KivnEndPointRemove;
using node::KivnEndPointUtility;
using removal::kRemoveType;
using removal::session::KivdrSessionDriver;
using testing::ElementsAre;
using testing::IsEmpty;
using Handler = KivnEndPointRemove::Handler;
using Interceptor = KivnEndPointRemove::Interceptor;
using Side = KivnEndPointRemove::Side;

/// Both sides of a request to remove the tree "d", up to where their sessions are made.
struct Sides {
    explicit Sides(const TempDir& disk) {
        disk.write("d/a");
        disk.write("d/sub/b");
        for (node::KivnProperties* properties : std::initializer_list<node::KivnProperties*>{&request, &serving}) {
            set_common_settings(*properties);
            properties->set_acceptable_crypt_methods({"AES256/CTR/HMAC"});
        }
        request.set_host("srv");
        request.set_user_name(kUser);
        request.set_password(zelt::SecretText(kPassword));
        request.set_local_password_authentication(true);
        request.add_target(disk / "d");
        request.set_recursive(true);
    }

    void prepare() {
        client_properties = KivnEndPointUtility::create_session_properties(kRemoveType, request, {});
        server_properties = KivnEndPointUtility::create_session_properties(serving);
        client_op = std::make_shared<Handler>(Handler::Links{client_properties.get()}, request, nullptr, nullptr);
        server_op = std::make_shared<Handler>(Handler::Links{server_properties.get()});
        client_interceptor = std::make_unique<Interceptor>(*client_op, request);
        server_interceptor = std::make_unique<Interceptor>(*server_op, serving);
    }

    node::KivnInitiatorRemoveProperties request;
    node::KivnResponderProperties serving;
    KivnEndPointUtility::SessionProperties client_properties, server_properties;
    std::shared_ptr<Handler> client_op, server_op;
    std::unique_ptr<Interceptor> client_interceptor, server_interceptor;
};

class OwnSessions : public testing::Test {
protected:
    ~OwnSessions() override {
        if (HasFailure())
            std::cout << log.text();
    }

    void negotiate() {
        sides.prepare();
        sides.client_properties->get_server_verification().home_directory = pair.home.path();
        sides.server_properties->set_server_cert_option(true);
        pair.client.properties = std::move(sides.client_properties);
        pair.server.properties = std::move(sides.server_properties);
        pair.negotiate({*sides.client_interceptor, *sides.client_op}, {*sides.server_interceptor, *sides.server_op});
        ASSERT_TRUE(pair.client.session && pair.server.session) << pair.client.failure_text << pair.server.failure_text;
        pair.client.session->await_op_acceptance(sides.client_op);
        pair.server.session->await_op_acceptance(sides.server_op);
    }

    /// Both reasons.
    static std::vector<proto::Reason> run(KivnEndPointRemove&& client, KivnEndPointRemove&& server) {
        auto serving = std::async(std::launch::async, [&] {
            try {
                server.run();
            } catch (const node::KivnException&) {
                EXPECT_FALSE(server.has_initiator_driver());
            }
        });
        client.run();
        serving.get();
        return {client.get_result_reason(), server.get_result_reason()};
    }

    std::vector<proto::Reason> run_on_own_sessions() {
        return run({Side::kClient, std::move(pair.client.session), std::move(sides.client_interceptor), sides.client_op,
                    sides.request},
                   {Side::kServing, std::move(pair.server.session), std::move(sides.server_interceptor),
                    sides.server_op, sides.serving});
    }

    /// A numbered operation on the running sessions.
    std::vector<proto::Reason> run_further(std::uint16_t opseq, const node::KivnInitiatorRemoveProperties& request,
                                           proto::Reason given_up = reason::kNone) {
        proto::KivpSession& client = *pair.client.session;
        proto::KivpSession& server = *pair.server.session;
        const auto asking =
            std::make_shared<Handler>(sides.client_interceptor->get_links(), request, nullptr, nullptr, opseq);
        const auto serving = std::make_shared<Handler>(sides.server_interceptor->get_links(), opseq);
        auto accepted = std::async(std::launch::async, [&] { server.attach_and_await_op(serving); });
        EXPECT_TRUE(eventually(
            [&] { return sides.server_interceptor->get_session_handler().get_op_manager().has_negotiating_op(); }));
        client.attach_and_await_op(asking);
        accepted.get();

        const auto point = KivnEndPointRemove::create_further(client, *sides.client_interceptor, asking, request);
        if (given_up != reason::kNone)
            point->abort(given_up);
        return run(std::move(*point), {Side::kServing, server, *sides.server_interceptor, serving, sides.serving});
    }

    CapturedLog log;
    TempDir disk;
    Sides sides{disk};
    SessionPair pair;
};

TEST_F(OwnSessions, RemovesOverAnEncryptedAndCompressedSession) {
    sides.request.set_compress(true);
    sides.request.set_header_compress(true);
    sides.request.set_app_stat_log_security_ex(true);
    ASSERT_NO_FATAL_FAILURE(negotiate());

    const proto::KivpSession& session = *pair.client.session;
    EXPECT_EQ(KivnEndPointUtility::describe_cipher(session), "AES/CTR/NoPadding");
    EXPECT_EQ(KivnEndPointUtility::describe_digest(session, {.file = true}),
              "SHA256 [MAC File / B128 K256 HmacSHA256]");
    EXPECT_EQ(KivnEndPointUtility::describe_compression(session), "Default [Header]");

    EXPECT_THAT(run_on_own_sessions(), ElementsAre(0, 0));
    EXPECT_THAT(disk.list(), IsEmpty());
}

TEST_F(OwnSessions, ASharedSessionOutlivesItsOperationsEachWithItsOwnOptions) {
    ASSERT_NO_FATAL_FAILURE(negotiate());
    pair.client.session->start();
    pair.server.session->start();
    EXPECT_THAT(run({Side::kClient, *pair.client.session, *sides.client_interceptor, sides.client_op, sides.request},
                    {Side::kServing, *pair.server.session, *sides.server_interceptor, sides.server_op, sides.serving}),
                ElementsAre(0, 0));

    disk.write("e/a");
    node::KivnInitiatorRemoveProperties further;
    further.add_target(disk / "e");
    EXPECT_THAT(run_further(1, further), ElementsAre(reason::kIsDirectory, reason::kIsDirectory));
    further.set_recursive(true);
    EXPECT_THAT(run_further(2, further, 0x8123), ElementsAre(0x8123, 0x8123));

    // No driver can be made for a relative target without a current directory.
    pair.server.session->get_properties().set_curdir("");
    node::KivnInitiatorRemoveProperties relative;
    relative.add_target("e");
    EXPECT_THAT(run_further(3, relative), ElementsAre(reason::kEndPointFailed, reason::kEndPointFailed));

    EXPECT_THAT(disk.list(), ElementsAre("e/", "e/a"));
    EXPECT_THAT(run_further(4, further), ElementsAre(0, 0));
    EXPECT_THAT(disk.list(), IsEmpty());
}

class InPoint final : public node::KivnInPointRemove {
public:
    explicit InPoint(Parts parts) : KivnInPointRemove(std::move(parts)) {}
    std::uint16_t get_opseq() const override { return 0; }
};

removal::KivdrLoader::Drivers load(Interceptor& interceptor, Handler& handler, const node::KivnProperties& properties) {
    auto session =
        std::make_unique<KivdrSessionDriver>(interceptor, handler, KivdrSessionDriver::Serving{handler.is_initiator()});
    handler.load_driver(session->get_entry_table());
    return removal::KivdrLoader::load(std::move(session), properties.get_driver_settings(),
                                      interceptor.get_string_converter());
}

/// Both ends of the remove of "d" inside one process: their sessions over a loopback, negotiated, and their drivers.
class InProcess : public testing::Test {
protected:
    InProcess() {
        sides.prepare();
        auto accepting = std::async(std::launch::async, [&] {
            return proto::KivpServerSession::create_loopback(
                       loopback.get_peer(), proto::KivpSessionChannelDefaultHandler::create(),
                       std::move(sides.server_properties), *sides.server_interceptor)
                ->accept(sides.server_op.get());
        });
        auto client = proto::KivpSession::create_loopback(loopback.get_end_point(), std::move(sides.client_properties),
                                                          *sides.client_interceptor);
        client->connect(*sides.client_op);
        auto server = accepting.get();
        client->await_op_acceptance(sides.client_op);
        server->await_op_acceptance(sides.server_op);
        parts = {.initiator = load(*sides.server_interceptor, *sides.server_op, sides.serving).initiator,
                 .responder = load(*sides.client_interceptor, *sides.client_op, sides.request).responder,
                 .client_session = std::move(client),
                 .server_session = std::move(server)};
    }

    /// Runs the point on a thread of its own. A point that never ends cannot be stopped, so the test ends the process
    /// rather than wait for the test runner's limit.
    static void run(InPoint& point) {
        auto running = std::async(std::launch::async, [&] { point.run(); });
        if (running.wait_for(kPatience) == std::future_status::timeout) {
            ADD_FAILURE() << "The in-point is still running.";
            std::fflush(stdout);
            std::_Exit(EXIT_FAILURE);
        }
        running.get();
    }

    const StartedSystem system;
    const TempDir disk;
    _kiv::transport::LocalLoopbackPair loopback;
    Sides sides{disk};
    InPoint::Parts parts;
};

TEST_F(InProcess, RemovesATree) {
    InPoint point(std::move(parts));
    run(point);

    EXPECT_EQ(point.get_result_reason(), reason::kNone);
    EXPECT_THAT(disk.list(), IsEmpty());
    node::KivnInPointRemoveStatistics statistics;
    point.collect_statistics(statistics);
    EXPECT_EQ(statistics.drivers.responder.counts.completed, 2U);
    EXPECT_EQ(statistics.client_session.transport.get_tx_bytes(), statistics.server_session.transport.get_rx_bytes());
}

/// The parameter says whether it is the responder that is missing.
class InProcessWithoutADriver : public InProcess, public testing::WithParamInterface<bool> {};

TEST_P(InProcessWithoutADriver, RefusesToRun) {
    const CapturedLog log;
    if (GetParam())
        parts.responder.reset();
    else
        parts.initiator.reset();
    InPoint point(std::move(parts));

    EXPECT_THROW(run(point), zelt::_rt::ZeltIllegalStateException);
    EXPECT_THAT(log.text(), testing::HasSubstr("Internal error."));
    EXPECT_THAT(disk.list(), ElementsAre("d/", "d/a", "d/sub/", "d/sub/b"));
}

INSTANTIATE_TEST_SUITE_P(, InProcessWithoutADriver, testing::Bool(),
                         [](const auto& test) { return test.param ? "Responder" : "Initiator"; });

TEST_F(WholeRemove, TheClientHearsThatTheServerCouldMakeNoDriver) {
    plant({"a"});
    serve = [](KivnEndPointRemove& point) {
        point.get_session().get_properties().set_curdir("");
        point.run();
    };

    EXPECT_EQ(remove({"a"}), reason::kEndPointFailed);
    EXPECT_THAT(left(), ElementsAre("a"));
}

TEST_F(WholeRemove, TheServerRefusesTheRequestOfAnotherApplication) {
    plant({"a"});
    request.add_target("a");
    start_server();

    auto properties = KivnEndPointUtility::create_session_properties(kRemoveType + 1, request, {});
    Handler handler({properties.get()}, request, nullptr, nullptr);
    Interceptor interceptor(handler, request);
    const auto session = KivnEndPointUtility::create_session(request, {}, {}, std::move(properties), interceptor);
    session->connect(handler);

    EXPECT_EQ(server.get(), reason::kNegotiationFailed);
    EXPECT_THAT(left(), ElementsAre("a"));
}

}  // namespace
}  // namespace test
