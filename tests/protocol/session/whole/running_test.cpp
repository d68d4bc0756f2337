#include "protocol/messages/session/envelope.h"
#include "protocol/session/channel/established_info.h"
#include "tests/protocol/session/whole/fixture.h"
#include "tests/support/thrown.h"
#include "transport/local_loopback.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

/// Of many lengths, up to several socket buffers in all.
std::vector<std::string> lines_by(const std::string& speaker) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 300; ++i)
        lines.push_back(speaker + " says " + std::to_string(i) + std::string(i * i % 3001, '.'));
    return lines;
}

struct Protection {
    const char* name;
    std::uint8_t cipher;
    const char* mac;
};

constexpr Protection kProtections[] = {
    {"Plain", cipher_id::kPlain, nullptr},
    {"CbcHmac", cipher_id::kAes128CbcHmac, "HmacSHA256"},
    {"CbcVmac", cipher_id::kAes192CbcVmac, "VmacAES"},
    {"CtrHmac", cipher_id::kAes256CtrHmac, "HmacSHA256"},
    {"CtrVmac64", cipher_id::kAes128CtrVmac64, "VmacAES64"},
    {"Gcm", cipher_id::kAes256Gcm, "AEAD"},
};

class EveryCipher : public testing::TestWithParam<std::tuple<Protection, bool>> {};

TEST_P(EveryCipher, CarriesAnOperationBothWaysAndEndsInOrder) {
    const auto [protection, compressed] = GetParam();
    Chat chat;
    chat.offer({protection.cipher}, {protection.cipher});
    if (compressed)
        ask_for_compression(*chat.client.properties);
    ASSERT_TRUE(chat.negotiate());
    EXPECT_EQ(chat.server_op->topic, kTopic);

    chat.start();
    chat.client_op->driver.say(lines_by("client"));
    chat.server_op->driver.say(lines_by("server"));
    ASSERT_TRUE(chat.finish()) << chat.log.text();

    EXPECT_EQ(chat.server_op->driver.heard(), lines_by("client"));
    EXPECT_EQ(chat.client_op->driver.heard(), lines_by("server"));
    for (const KivpSession* session : {chat.client.session.get(), chat.server.session.get()}) {
        EXPECT_EQ(session->get_reason(), reason::kNone) << chat.log.text();
        ASSERT_EQ(session->has_integrity(), protection.mac != nullptr);
        if (protection.mac) {
            EXPECT_EQ(session->get_mac_name(), protection.mac);
        }
        EXPECT_EQ(session->get_transport_statistics().get_tx_bytes() < 100'000, compressed);
    }
}

INSTANTIATE_TEST_SUITE_P(Session, EveryCipher, testing::Combine(testing::ValuesIn(kProtections), testing::Bool()),
                         [](const auto& test) {
                             return std::get<0>(test.param).name + std::string(std::get<1>(test.param) ? "Zlib" : "");
                         });

TEST(Session, CountsItsMessagesAndDescribesItsChannel) {
    Chat chat;
    ASSERT_TRUE(chat.negotiate());
    const std::uint16_t port = chat.connection.far_port;
    const KivpChannelContext context{
        0x13, 0x02, 0x01, 0, static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port), 0, 0};
    EXPECT_EQ(chat.client_interceptor.handler->get_channel_context(), context);
    EXPECT_EQ(chat.server_interceptor.handler->get_channel_context(), context);

    KivpProtocolChannelsEstablishedInfo tcp, xarn, ws;
    chat.client.session->set_channels_established_info(tcp, xarn, ws);
    EXPECT_TRUE(tcp.is_primary() && tcp.get_count() == 1 && xarn.get_count() == 0 && !ws.is_primary());

    chat.start();
    chat.client_op->driver.say({"one", "two"});
    ASSERT_TRUE(chat.finish());
    EXPECT_EQ(chat.client.session->get_statistics().sender_msgs.to_string(),
              "Session statistics (sender) : req 0/1/1/0 resp 0/1/1/0 freq 0/0/0/0 fresp 0/0/0/0 dchunk 0/0/0/0 "
              "tblock 0/2/2/0 sig 0/0/0/0");
    EXPECT_EQ(chat.server.session->get_statistics().receiver_items.to_string(", multiple aware"),
              "Session statistics (receiver, multiple aware) : req 2/2/0 resp 0/0/0 freq 0/0/0 fresp 0/0/0 "
              "dchunk 0/0/0 tblock 2/2/0 sig 0/0/0");
}

TEST(Session, RunsWithAPeerInTheSameProcess) {
    Chat chat;
    chat.offer({cipher_id::kPlain}, {cipher_id::kPlain});
    _kiv::transport::LocalLoopbackPair loopback;
    auto serving = std::async(std::launch::async, [&] {
        return KivpServerSession::create_loopback(loopback.get_peer(), KivpSessionChannelDefaultHandler::create(),
                                                  std::move(chat.server.properties), chat.server_interceptor)
            ->accept(chat.server_op.get());
    });
    chat.client.session = KivpSession::create_loopback(loopback.get_end_point(), std::move(chat.client.properties),
                                                       chat.client_interceptor);
    chat.client.session->connect(*chat.client_op);
    chat.server.session = serving.get();

    chat.start();
    chat.client_op->driver.say(lines_by("client"));
    EXPECT_TRUE(chat.finish());
    EXPECT_EQ(chat.server_op->driver.heard(), lines_by("client"));
    chat.destroy_sessions();
}

TEST(Session, NegotiatesFurtherOperationsWhileItRuns) {
    const auto asking = std::make_shared<ChatOperation>("more", 7);
    const auto answering = std::make_shared<ChatOperation>("", 7);
    const auto refused = std::make_shared<ChatOperation>("too much", 8);
    const auto refusing = std::make_shared<ChatOperation>("", 8);
    refusing->refusal = reason::kPermissionDenied;
    Chat chat;
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    KivpSession& client = *chat.client.session;
    KivpSession& server = *chat.server.session;

    asking->set_session_handler(*chat.client_interceptor.handler);
    chat.server_interceptor.handler->attach_op_handler(*answering);
    client.attach_and_await_op(asking);
    ASSERT_EQ(server.take_next_op(), answering.get());
    EXPECT_EQ(answering->topic, "more");

    refused->set_session_handler(*chat.client_interceptor.handler);
    chat.server_interceptor.handler->attach_op_handler(*refusing);
    try {
        client.attach_and_await_op(refused);
        ADD_FAILURE() << "The operation was accepted.";
    } catch (const KivpException& refusal) {
        EXPECT_EQ(refusal.get_reason(), reason::kPermissionDenied);
        EXPECT_EQ(&refusal.get_attachment(), refused.get());
    }
    EXPECT_THROW(server.await_op_acceptance(refusing), KivpException);

    for (const auto& operation : {asking, answering})
        operation->load_driver(operation->driver);
    asking->driver.say({"aside"});
    chat.client_op->driver.say({"main"});
    for (const auto& operation : {asking, answering})
        operation->driver.finish();
    EXPECT_TRUE(client.wait_for_op_completion(*asking) && server.wait_for_op_completion(*answering));
    client.unreg_op(*asking);
    server.unreg_op(*answering);

    EXPECT_TRUE(chat.finish());
    EXPECT_THAT(answering->driver.heard(), ElementsAre("aside")) << chat.log.text();
    EXPECT_THAT(chat.server_op->driver.heard(), ElementsAre("main"));
    EXPECT_EQ(thrown_by<KivpException>([&] { client.attach_and_await_op(refused); }).get_reason(), reason::kNone);
}

TEST(SessionAbort, ReachesThePeerWithItsReason) {
    for (const bool by_operation : {false, true}) {
        Chat chat;
        ASSERT_TRUE(chat.negotiate());
        chat.start();
        if (by_operation) {
            chat.client_op->set_abort_signal(reason::kApplicationAborted);
        } else {
            chat.client.session->abort(reason::kApplicationAborted);
            chat.client.session->abort(reason::kInternalError);
        }
        ASSERT_TRUE(eventually([&] { return chat.server.session->is_aborted(); }));

        EXPECT_FALSE(chat.end());
        EXPECT_EQ(chat.client.session->get_reason(), reason::kApplicationAborted);
        EXPECT_EQ(chat.server.session->get_reason(), reason::kApplicationAborted);
        EXPECT_THAT(chat.log.text(), HasSubstr("A signal message was received from the remote host. The session will "
                                               "abort in a reason specified by the message (reason=0x9FFD)."));
    }
}

TEST(SessionAbort, FollowsAConnectionThatIsLostInMidRun) {
    Chat chat;
    chat.timeout_seconds = 2;
    chat.tamper();
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    chat.relay->cut();

    EXPECT_FALSE(chat.end());
    EXPECT_EQ(chat.client.session->get_reason(), reason::kTransportFailed);
    EXPECT_EQ(chat.server.session->get_reason(), reason::kTransportFailed);
}

TEST(SessionAbort, EndsTheWaitForAnOperationThatIsNeverAnswered) {
    const auto unanswered = std::make_shared<ChatOperation>("anybody?", 9);
    Chat chat;
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    unanswered->set_session_handler(*chat.client_interceptor.handler);
    chat.client_interceptor.handler->attach_op_handler(*unanswered);
    chat.server.session->abort(reason::kIdleTimeout);

    EXPECT_EQ(thrown_by<KivpException>([&] { chat.client.session->await_op_acceptance(unanswered); }).get_reason(),
              reason::kIdleTimeout);
}

TEST(Session, CanBeDestroyedWhileItRuns) {
    Chat chat;
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    chat.client_op->driver.say(lines_by("client"));
    chat.destroy_sessions();
}

// The client's messages: HELLO, REQUEST, and then its lines.
constexpr int kFirstLine = 2;

/// Runs a chat whose first line meets `to_server`, and expects the server to end the session for it.
void expect_abort(Chat& chat, Relay::Tamper to_server) {
    chat.tamper(std::move(to_server));
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    chat.client_op->driver.say({"remove nothing"});
    ASSERT_TRUE(eventually([&] { return chat.client.session->is_aborted() && chat.server.session->is_aborted(); }));
    EXPECT_FALSE(chat.end());
    EXPECT_EQ(chat.server.session->get_reason(), reason::kInternalError);
    EXPECT_EQ(chat.client.session->get_reason(), reason::kInternalError);
}

TEST(SessionOnAHostilePath, ShowsNeitherPasswordNorTopicNorLines) {
    for (const std::uint8_t cipher : {cipher_id::kAes256CtrHmac, cipher_id::kPlain}) {
        Chat chat;
        chat.offer({cipher}, {cipher});
        chat.tamper();
        ASSERT_TRUE(chat.negotiate());
        chat.start();
        chat.client_op->driver.say({"a line of the client"});
        chat.server_op->driver.say({"a line of the server"});
        ASSERT_TRUE(chat.finish());
        for (const char* secret : {kPassword, kTopic, "a line of the client", "a line of the server"})
            EXPECT_EQ(chat.relay->saw(secret), cipher == cipher_id::kPlain) << secret;
    }
}

TEST(SessionOnAHostilePath, KeepsALoginEncryptedWhateverTheGreetingSays) {
    constexpr std::uint8_t kAll = CipherFlags::kEncryptHeader | CipherFlags::kEncryptContent;
    Chat chat;
    chat.tamper(changing<msg::KivpHelloMessage>(0, [=](auto& hello) { hello.remove_cipher_flags(kAll); }),
                changing<msg::KivpResponseMessage>(1, [=](auto& first) { first.add_block_cipher_flags(kAll); }));
    ASSERT_TRUE(chat.negotiate());
    chat.start();
    chat.server_op->driver.say({"a line of the server"});
    EXPECT_TRUE(chat.finish());
    EXPECT_FALSE(chat.relay->saw("a line of the server"));
}

TEST(SessionOnAHostilePath, EndsAtAReplayedMessage) {
    Chat chat;
    expect_abort(chat, [](Relay::Message message, int number) {
        return std::vector<Relay::Message>(number == kFirstLine ? 2 : 1, message);
    });
    EXPECT_THAT(chat.server_op->driver.heard(), ElementsAre("remove nothing"));
    EXPECT_THAT(chat.log.text(), HasSubstr("The received sequence in secure message is invalid."));
}

TEST(SessionOnAHostilePath, EndsAtAFlippedBit) {
    Chat chat;
    expect_abort(chat, changing<msg::KivpSecureMessage>(kFirstLine, [](msg::KivpSecureMessage& envelope) {
                     zelt::Bytes payload = zelt::copy_of(envelope.get_payload());
                     payload[payload.size() - 9] ^= 1;
                     envelope.set_payload(std::move(payload));
                 }));
    EXPECT_THAT(chat.server_op->driver.heard(), IsEmpty());
    EXPECT_THAT(chat.log.text(), HasSubstr("MAC in secure message is invalid."));
}

TEST(SessionOnAHostilePath, EndsAtAnInjectedPlainRequest) {
    auto forged = msg::KivpRequestMessage::create(msg::MessageLevel::kOperation);
    forged->set_destination_path(zelt::bytes_of("/"));
    Chat chat;
    expect_abort(chat, replacing(kFirstLine, forged));
    EXPECT_THAT(chat.server_op->driver.heard(), IsEmpty());
}

}  // namespace
}  // namespace test
