#include "protocol/messages/session/nop.h"
#include "protocol/messages/session/response.h"
#include "protocol/session/channel/established_info.h"
#include "protocol/session/channel/pause_handler.h"
#include "protocol/session/negotiation/secondary_channel_offer.h"
#include "protocol/session/secondary/cluster.h"
#include "tests/protocol/session/secondary/bonded_chat.h"
#include "tests/support/hex.h"

namespace test {
namespace {

using Authentication = KivpSessionSecondaryChannelAuthenticationHandler;
using Cluster = KivpSessionSecondaryChannelCluster;
using testing::HasSubstr;
using zelt::_rt::ZeltIllegalArgumentException;

/// A session of three channels, ready to start.
struct ThreeChannels : BondedChat {
    ThreeChannels() { offer_tcp(2); }

    testing::AssertionResult negotiate() {
        const testing::AssertionResult established = BondedChat::negotiate();
        for (int i = 0; established && i < 2; ++i)
            serve_tcp();
        return established;
    }

    void expect_end_for(Reason reason) {
        EXPECT_FALSE(end());
        EXPECT_EQ(client.session->get_reason(), reason) << log.text();
        EXPECT_EQ(server.session->get_reason(), reason) << log.text();
    }
};

struct Arrangement {
    const char* name;
    std::uint8_t cipher;
    bool compressed = false;
    /// The secondary channels carry the data chunks, and the primary one all else.
    bool divided = false;
};

constexpr Arrangement kArrangements[] = {
    {"Plain", cipher_id::kPlain},
    {"Ctr", cipher_id::kAes256CtrHmac},
    {"GcmZlib", cipher_id::kAes256Gcm, true},
    {"CbcDivided", cipher_id::kAes128CbcHmac, false, true},
};

class EveryArrangement : public testing::TestWithParam<Arrangement> {};

TEST_P(EveryArrangement, DeliversThousandsOfMessagesOnceAndInOrder) {
    const Arrangement& arrangement = GetParam();
    ThreeChannels chat;
    chat.offer({arrangement.cipher}, {arrangement.cipher});
    if (arrangement.compressed)
        ask_for_compression(*chat.client.properties);
    chat.client.properties->set_sch_option(arrangement.divided);
    chat.client_op->driver.speaks_in_chunks = chat.server_op->driver.speaks_in_chunks = arrangement.divided;
    ASSERT_TRUE(chat.negotiate());
    chat.expect_ordered_flood();

    KivpProtocolChannelsEstablishedInfo tcp, xarn, ws;
    chat.client.session->set_channels_established_info(tcp, xarn, ws);
    EXPECT_EQ(tcp.get_count(), 3U);
    EXPECT_EQ(chat.server.session->get_channel_count(), 3U);
    EXPECT_TRUE(chat.client.session->get_secondary_ready_time() && chat.client.session->are_transports_closed());

    std::map<int, std::uint64_t>& bytes = chat.channels->bytes;
    const std::uint64_t all = chat.server.session->get_transport_statistics().get_rx_bytes();
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], all);
    // A HELLO alone has some 400 bytes.
    EXPECT_GT(std::min(bytes[1], bytes[2]), 500U);
    if (arrangement.divided) {
        EXPECT_LT(bytes[0], all / 20);
    }
}

INSTANTIATE_TEST_SUITE_P(BondedSession, EveryArrangement, testing::ValuesIn(kArrangements),
                         [](const auto& test) { return test.param.name; });

TEST(BondedSession, EndsWhenAChannelIsCut) {
    ThreeChannels chat;
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    ::shutdown(chat.channels->socket, SHUT_RDWR);
    for (ChatDriver* driver : {&chat.client_op->driver, &chat.server_op->driver})
        driver->say(std::vector<std::string>(3'000, "anybody?"));
    chat.expect_end_for(reason::kTransportFailed);
    EXPECT_THAT(chat.log.text(), testing::ContainsRegex("transport failure .channel=[12], reason=0xBFFC"));
}

TEST(BondedSession, EndsAtAForgedMessageOnOneChannelAndTellsThePeer) {
    // It would take the place of the line with that number.
    const auto forged = msg::KivpNopMessage::create(msg::MessageLevel::kSession);
    forged->set_message_sequence(1'000);
    MemoryFilter wire;
    forged->prepare();
    forged->write(wire);

    ThreeChannels chat;
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    ASSERT_EQ(write(chat.channels->socket, wire.bytes.data(), wire.bytes.size()), std::ssize(wire.bytes));
    ASSERT_TRUE(eventually([&] { return chat.server.session->is_aborted(); }));
    chat.expect_end_for(reason::kInternalError);
    EXPECT_THAT(chat.log.text(), HasSubstr("A message that must be encrypted was received in the clear."));
}

TEST(BondedSession, EndsWhenItsOperationCannotTakeAMessage) {
    ThreeChannels chat;
    chat.client_op->driver.before_hearing = [] { throw KivpException("test"); };
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    chat.server_op->driver.say({"too much"});
    ASSERT_TRUE(eventually([&] { return chat.server.session->is_aborted(); }));
    chat.expect_end_for(reason::kInternalError);
}

TEST(BondedSession, AnAbortReachesThePeerWithItsReason) {
    for (const bool by_operation : {false, true}) {
        ThreeChannels chat;
        ASSERT_TRUE(chat.negotiate());
        chat.start();
        if (by_operation) {
            chat.client_op->set_abort_signal(reason::kApplicationAborted);
        } else {
            // As an end point does it: nothing but the peer's answer ends the primary channel's receive.
            chat.client.session->abort(reason::kApplicationAborted);
            chat.client.session->join();
        }
        ASSERT_TRUE(eventually([&] { return chat.server.session->is_aborted(); }));
        chat.expect_end_for(reason::kApplicationAborted);
    }
}

TEST(BondedSession, KeepsEveryChannelAliveDuringAPause) {
    ThreeChannels chat;
    chat.timeout_seconds = 31;
    chat.client.properties->set_sch_option(true);
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    zelt_log_set_level(zelt::_std::LogLevel::kDebug);
    chat.client_interceptor.handler->get_pause_handler().pause(PauseSide::kLocal);
    ASSERT_TRUE(
        eventually([&] { return chat.log.text().find("keep_alive_multi_conn_received") != std::string::npos; }));
    EXPECT_TRUE(chat.finish());
}

TEST(BondedSession, CanBeDestroyedWhileItRuns) {
    ThreeChannels running;
    ASSERT_TRUE(running.negotiate());
    running.start();
    running.client_op->driver.say(std::vector<std::string>(3'000, "anybody?"));
    running.client.session.reset();
}

TEST(BondedSession, DoesNotWaitAtItsEndForAChannelThatIsNeverGreeted) {
    BondedChat chat;
    chat.timeout_seconds = 0;
    chat.client.properties->set_wait_for_secondaries(false);
    chat.offer_tcp(1);
    ASSERT_TRUE(chat.negotiate());
    Chat::start(*chat.client.session, chat.client_op);
    EXPECT_EQ(chat.client.session->get_channel_count(), 1U);
    chat.client.session->abort(reason::kApplicationAborted);
}

TEST(SecondaryChannel, ThatIsRefusedIsNotUsed) {
    BondedChat chat;
    chat.offer_tcp(1);
    chat.channels->allows = false;
    ASSERT_TRUE(chat.negotiate());
    const auto outcome = chat.serve_tcp();

    Cluster& cluster = *chat.client_interceptor.handler->get_sch_cluster();
    const auto refusal = thrown_by<KivpException>([&] { cluster.start_all_sch(Cluster::Launch::kInTurn, 0); });
    EXPECT_EQ(refusal.get_reason(), reason::kChannelBindFailed);
    EXPECT_EQ(outcome.get(), reason::kChannelBindFailed);
    EXPECT_EQ(chat.client.session->get_channel_count(), 1U);
    EXPECT_EQ(thrown_by<KivpException>([&] { cluster.wait_for_all_sch_started(Cluster::kAllChannels); }).get_reason(),
              reason::kEndPointFailed);
}

TEST(SecondaryChannel, TheStartLimitCountsThePrimaryOne) {
    BondedChat chat;
    chat.offer_tcp(3);
    ASSERT_TRUE(chat.negotiate());
    chat.serve_tcp();
    chat.client_interceptor.handler->get_sch_cluster()->start_all_sch(Cluster::Launch::kInTurn, 2);
    EXPECT_EQ(chat.client.session->get_channel_count(), 2U);
}

TEST(SecondaryChannel, TheServerAnswersEachHello) {
    BondedChat chat;
    chat.offer_tcp(2);
    ASSERT_TRUE(chat.negotiate());
    Cluster& cluster = *chat.client_interceptor.handler->get_sch_cluster();
    const zelt::ByteView identifier = cluster.get_session_identifier().get_bytes();

    std::vector<std::unique_ptr<EndPoint>> connections;
    const auto answer_to = [&](zelt::ByteView claimed, std::uint16_t number, const ChannelProof& proof) {
        const auto outcome = chat.serve_tcp();
        EndPoint& connection = *connections.emplace_back(LoopbackConnector::connect(chat.listener.port));
        connection.receive_welcome();
        const auto hello = msg::KivpHelloMessage::create(msg::MessageLevel::kSession);
        hello->set_secondary_channel_data1(claimed);
        hello->set_secondary_channel_value(number);
        if (!proof.mac.empty()) {
            hello->set_secondary_channel_data2(proof.encrypted);
            hello->set_secondary_channel_data3(proof.mac);
        }
        hello->prepare();
        connection.send_msg(*hello);
        const Reason answer =
            msg::message_cast<msg::KivpResponseMessage>(connection.receive_message().message)->get_error_code();
        EXPECT_EQ(outcome.get(), answer);
        return answer;
    };

    EXPECT_EQ(answer_to(zelt::Bytes(8), 1, cluster.query_mac(1)), reason::kNoSessionId);
    EXPECT_EQ(answer_to(zelt::Bytes(128, 7), 1, cluster.query_mac(1)), reason::kUnknownEndPoint);
    EXPECT_EQ(answer_to(identifier, 1, {}), reason::kInternalError);
    EXPECT_EQ(answer_to(identifier, 2, cluster.query_mac(1)), reason::kInternalError);
    EXPECT_THAT(chat.log.text(), HasSubstr("MAC is invalid."));
    EXPECT_EQ(answer_to(identifier, 3, cluster.query_mac(3)), reason::kChannelBindFailed);
    EXPECT_EQ(chat.server.session->get_channel_count(), 1U);

    EXPECT_EQ(answer_to(identifier, 0, cluster.query_mac(1)), reason::kNone);
    EXPECT_EQ(answer_to(identifier, 1, cluster.query_mac(1)), reason::kChannelBindFailed);
    chat.server.session->shutdown(false, {.in_error = true});
    EXPECT_EQ(answer_to(identifier, 2, cluster.query_mac(2)), reason::kChannelShutDown);
}

TEST(SecondaryChannelOffer, GivesEachChannelItsPortsAndTravelsInTheResponse) {
    using Service = KivpSessionSecondaryChannelServiceProperties;
    const auto xarn = [](std::uint16_t mcd, std::uint16_t port, std::uint16_t xarn_port, bool multi_port) {
        return Service{
            .mcd = mcd, .address = {.port = port, .xarn = true, .xarn_port = xarn_port}, .multi_port = multi_port};
    };
    const auto ports_of = [](const std::vector<Service>& services) {
        std::vector<std::pair<int, int>> ports;
        for (const SecondaryChannelAddress& channel : SecondaryChannelOffer::plan(services).channels)
            ports.emplace_back(channel.port, channel.xarn_port);
        return ports;
    };
    using Ports = std::vector<std::pair<int, int>>;
    const Service primary{.mcd = 1, .address = {.port = 22, .tcp = true}};

    // The primary channel has the first service's base ports.
    EXPECT_EQ(ports_of({xarn(3, 7000, 7001, true)}), (Ports{{7001, 7002}, {7002, 7003}}));
    EXPECT_EQ(ports_of({primary, xarn(3, 7000, 7001, true)}), (Ports{{7000, 7001}, {7001, 7002}, {7002, 7003}}));
    EXPECT_EQ(ports_of({primary, xarn(2, 65535, 65534, true)}), (Ports{{65535, 65534}, {1, 65535}}));
    EXPECT_EQ(ports_of({primary, xarn(2, 7000, 7001, false)}), (Ports{{7000, 7001}, {7000, 7001}}));
    EXPECT_FALSE(SecondaryChannelOffer::plan(std::vector{primary}).identifier);

    // Both sides build their channels from what the response carries.
    const Service elsewhere{.mcd = 1, .address = {.port = 8443, .wss = true, .hostname = "data.example"}};
    const std::vector services{Service{.mcd = 2, .address = {.port = 22, .tcp = true}}, elsewhere};
    const SecondaryChannelOffer planned = SecondaryChannelOffer::plan(services);
    const auto response = msg::KivpResponseMessage::create(msg::MessageLevel::kSession);
    planned.write(*response);
    const SecondaryChannelOffer read = SecondaryChannelOffer::read(*response);
    EXPECT_EQ(read.channels, (std::vector{services[0].address, elsewhere.address}));
    ASSERT_TRUE(read.identifier);
    EXPECT_EQ(*read.identifier, *planned.identifier);
}

TEST(ChannelProof, IsWhatOpenSslMakesOfIt) {
    const zelt::Bytes key(64, 0x5A);
    Authentication client;
    client.setup(key, 128);
    const ChannelProof proof = client.query_mac(0x0102);
    ASSERT_EQ(proof.encrypted.size(), 160U);
    EXPECT_NE(client.query_mac(0x0102).encrypted, proof.encrypted);

    const TempDir folder;
    const zelt::ByteView encrypted = proof.encrypted;
    const std::string hex_key = to_hex(zelt::ByteView(key).first(32));
    folder.write("sealed", zelt::text_of(encrypted.subspan(16)));
    shell("cd " + folder.path() + " && { printf '\\002\\001'; openssl enc -d -aes-256-cbc -in sealed -K " + hex_key +
          " -iv " + to_hex(encrypted.first(16)) +
          "; } | openssl dgst -sha256 -binary -out mac -mac HMAC -macopt hexkey:" + hex_key);
    EXPECT_EQ(folder.read("mac"), zelt::text_of(proof.mac));
}

TEST(ChannelProof, HoldsForItsOwnChannelAndKeyAlone) {
    Authentication client, server, stranger;
    EXPECT_TRUE(client.query_mac(1).mac.empty());
    EXPECT_THROW(client.setup(zelt::Bytes(31), 128), ZeltIllegalArgumentException);
    client.setup(zelt::Bytes(32, 1), 128);
    stranger.setup(zelt::Bytes(32, 2), 128);
    const ChannelProof proof = client.query_mac(1);
    const auto expect_invalid = [](Authentication& judge, std::uint16_t number, const ChannelProof& offered) {
        const auto validate = [&] { judge.validate_mac(number, offered.encrypted, offered.mac); };
        EXPECT_EQ(thrown_by<KivpException>(validate).get_message(), "MAC is invalid.");
    };

    const CapturedLog log;
    expect_invalid(server, 1, proof);
    EXPECT_THAT(log.text(), testing::AllOf(testing::HasSubstr("Refusing a connecting secondary channel"),
                                           testing::Not(testing::HasSubstr("Skipping"))));
    server.setup(zelt::Bytes(32, 1), 128);
    expect_invalid(server, 2, proof);
    expect_invalid(stranger, 1, proof);
    for (const std::size_t length : {16U, 17U, 144U})
        expect_invalid(server, 1, {zelt::copy_of(zelt::ByteView(proof.encrypted).first(length)), proof.mac});
    EXPECT_THROW(server.validate_mac(1, zelt::Bytes(15), proof.mac), ZeltIllegalArgumentException);
    server.validate_mac(1, proof.encrypted, proof.mac);
}

TEST(EndPointRegistry, KeepsAnEndPointForAsLongAsItIsHeld) {
    struct Owner : SessionOwner {
        const KivpSessionIdentifier* get_session_identifier() const override { return &identifier; }
        KivpSessionIdentifier identifier{zelt::Bytes(8, 1)};
    } owner, twin;
    const CapturedLog log;
    const auto reason_of = [](auto work) { return thrown_by<KivpException>(work).get_reason(); };

    KivpSession::reg_ep(owner);
    EXPECT_EQ(reason_of([&] { KivpSession::reg_ep(twin); }), reason::kEndPointAlreadyRegistered);
    EXPECT_EQ(reason_of([&] { KivpSession::unreg_ep(twin); }), reason::kUnknownEndPoint);

    ASSERT_TRUE(owner.servreg_trylock_ex());
    EXPECT_TRUE(KivpSession::find_ep(owner.identifier).busy);
    auto acquiring = std::async(std::launch::async, [&] { return KivpSession::acquire_ep(owner.identifier); });
    owner.servreg_unlock_ex();
    HeldEndPoint held = acquiring.get();
    ASSERT_EQ(held.get(), &owner);

    auto leaving = std::async(std::launch::async, [&] { KivpSession::unreg_ep(owner); });
    EXPECT_TRUE(eventually([&] { return log.text().find("Retrying lockEx ...") != std::string::npos; }));
    EXPECT_TRUE(KivpSession::find_ep(owner.identifier).found);
    held.reset();
    leaving.get();
    EXPECT_FALSE(KivpSession::acquire_ep(owner.identifier));
}

}  // namespace
}  // namespace test
