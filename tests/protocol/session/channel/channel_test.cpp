/*
 * Exercises a session channel over real connections, with a fake host on one side and either a
 * second channel or a hand-driven peer on the other. The host offers messages, the channel
 * compresses and encrypts them as its specs demand, and the host records what was sent, received
 * or failed. Since the channel works on threads of its own, tests wait with eventually() or join()
 * before they judge the record. Many tests break the connection or the message sequence
 * deliberately and check which reason ends the session.
 */
#include <future>

#include <gmock/gmock.h>

#include "protocol/filters/envelope/compression_filters.h"
#include "protocol/messages/session/signal.h"
#include "tests/protocol/session/channel/fake_host.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_dir.h"
#include "tests/transport/connection.h"

namespace _kiv::proto {
namespace {

using msg::MessageKind;
using msg::MessageLevel;
using test::eventually;
using test::FakeHost;
using test::Message;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using transport::KivtTxCtrlEndPoint;

constexpr std::uint8_t kCtr = 37;
constexpr std::uint8_t kDeflate = 0x80;
// The first flag selects messages such as requests, the second content such as text blocks; with
// only the second set, a request travels in the clear. The flags at the end of the compression
// spec work alike.
constexpr CipherSpec kEncryptAll{kCtr, true, true};
constexpr CompressionSpec kCompressAll{kDeflate, 0x0001, true, true};

// Counts three of the events and ignores the others. The counters are atomic because the channel
// raises events while the test thread polls them.
struct CountingListener final : interaction::listener::KivpMessageEventListener {
    using Event = interaction::KivpMessageEvent;
    void on_msg_outgoing(const Event&) override {}
    void on_msg_sent(const Event&) override { ++sent; }
    void on_msg_send_failed(const Event&) override { ++failed; }
    void on_msg_received(const Event&) override { ++received; }
    void on_msg_notified(const Event&) override {}

    std::atomic<std::size_t> sent = 0;
    std::atomic<std::size_t> failed = 0;
    std::atomic<std::size_t> received = 0;
};

// The specs go into the host's properties before the channel is created for that host. setup()
// must come before start(), which throws otherwise. The timeout is in seconds.
void start(FakeHost& host, std::unique_ptr<KivtTxCtrlEndPoint> end_point, CipherSpec cipher,
           CompressionSpec compression, std::uint32_t timeout = 60) {
    host.properties.set_cipher_spec(cipher);
    host.properties.set_compress_spec(compression);
    host.channel = KivpSessionPrimaryChannel::create(std::move(end_point), host, false);
    host.channel->set_transport_timeout(timeout, 0);
    host.channel->setup();
    host.channel->start();
}

/// A running channel, whose peer the test plays by hand.
class Channel : public testing::Test {
protected:
    // The listener is attached before anything can run. Releasing the near socket hands it to the
    // end point, so a test can call this once. The namespace is needed because this member hides
    // the free function of the same name.
    void start(CipherSpec cipher = {}, CompressionSpec compression = {}, std::uint32_t timeout = 60) {
        host.listener = &listener;
        proto::start(host, KivtTxCtrlEndPoint::create_tcp(connection.near.release()), cipher, compression, timeout);
    }
    void send(const Message& message) {
        message->prepare();
        peer->send_msg(*message);
    }
    // Encrypts a message on the peer's behalf with the key material of the tests and returns the
    // envelope. All calls share one filter, so successive envelopes continue one sequence and must
    // be sent in the order in which they were sealed.
    Message sealed(const Message& message) {
        message->prepare();
        message->write(encryption);
        return encryption.take_secure_msg();
    }
    /// The session ends for this reason, and the peer is told.
    void expect_abort(Reason reason) {
        // The next message the peer reads must be the signal, so a test that expects other output
        // has to read it first. The peer then closes, and join() makes sure that the record is
        // final before it is compared.
        const Message signal = peer->receive_message().message;
        ASSERT_TRUE(signal);
        EXPECT_EQ(signal->get_header().get_signal(), reason);
        peer->close();
        host.channel->join();
        EXPECT_THAT(host.record().transport_failures, ElementsAre(reason));
    }
    /// Closes so that the other end's read fails.
    void reset_connection() {
        // Lingering switched on with a time of zero makes the close send a reset instead of an
        // orderly end, so the other side gets a read error rather than end of stream.
        const linger at_once{1, 0};
        setsockopt(peer->get_tcp_socket(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
        peer->just_close();
    }

    // Members are destroyed in reverse order, so the host, which owns the channel, goes before the
    // listener and the log that the channel's threads may still use. The connection has to precede
    // the peer, whose initializer takes its far socket.
    const test::CapturedLog log{zelt::_std::LogLevel::kDebug};
    test::Connection connection;
    std::unique_ptr<KivtTxCtrlEndPoint> peer = KivtTxCtrlEndPoint::create_tcp(connection.far.release());
    msg::filter::KivpMessageEncryptionFilter encryption{{.cipher = kCtr, .key = test::kKeyMaterial}};
    CountingListener listener;
    FakeHost host;
};

TEST(ChannelPair, CarriesMessagesInOrderThroughEveryChain) {
    // The pairs run from no stage at all, through encryption or compression alone, to both
    // together and to specs that cover only some messages. Both ends always use the same pair.
    const std::pair<CipherSpec, CompressionSpec> chains[] = {{{}, {}},
                                                             {kEncryptAll, {}},
                                                             {{}, kCompressAll},
                                                             {{49, true, true}, kCompressAll},
                                                             {{25, false, true}, {kDeflate, 0x0004, true, false}},
                                                             {{2, true, false}, {kDeflate, 0x0002, false, true}}};
    constexpr std::uint32_t kCount = 200;
    for (const auto& [cipher, compression] : chains) {
        test::Connection connection;
        CountingListener listener;
        FakeHost hosts[2];
        hosts[0].listener = &listener;
        start(hosts[0], KivtTxCtrlEndPoint::create_tcp(connection.near.release()), cipher, compression);
        start(hosts[1], KivtTxCtrlEndPoint::create_tcp(connection.far.release()), cipher, compression);
        for (std::uint32_t i = 0; i < kCount; ++i) {
            // Both directions are loaded at once. Every third message is a text block that grows
            // with its number, for example 300 characters at i = 3 and 19,800 at i = 198; the rest
            // are requests.
            for (FakeHost& host : hosts)
                host.offer(i % 3 ? test::request(i) : test::text_block(std::string(i * 100, 't'), i));
        }

        // Both sides must have received everything before either is told to finish, or the closing
        // could overtake messages still under way.
        for (FakeHost& host : hosts)
            ASSERT_TRUE(eventually([&] { return host.record().received.size() == kCount; }));
        for (FakeHost& host : hosts)
            host.finish();
        hosts[0].channel->shutdown(true);
        hosts[1].channel->shutdown(false);
        for (FakeHost& host : hosts) {
            host.channel->join();
            const FakeHost::Record record = host.record();
            ASSERT_EQ(record.sent.size(), kCount);
            for (std::uint32_t i = 0; i < kCount; ++i) {
                // The sequence number proves the order, and the wire comparison proves that
                // compression and encryption were undone without changing a byte.
                ASSERT_EQ(record.received[i]->get_message_sequence(), i);
                ASSERT_EQ(test::wire_of(*record.received[i]), test::wire_of(*record.sent[i]));
            }
            EXPECT_THAT(record.transport_failures, IsEmpty());
        }
        // The listener belongs to the first host only, so it sees each direction once: 200 sent
        // and 200 received.
        EXPECT_EQ(listener.sent, kCount);
        EXPECT_EQ(listener.received, kCount);
    }
}

// Although encryption and compression are configured, the far host must receive the very message
// that was offered, not a decoded copy. An abort on the near side must also reach the far one.
TEST(ChannelPair, OnALoopbackHandsOverTheMessagesThemselves) {
    transport::LocalLoopbackPair loopback;
    FakeHost near;
    FakeHost far;
    near.properties.set_cipher_spec(kEncryptAll);
    near.properties.set_compress_spec(kCompressAll);
    near.channel = KivpSessionPrimaryChannel::create_loopback(loopback.get_end_point(), near, false);
    far.channel = KivpSessionPrimaryChannel::create_loopback(loopback.get_peer(), far, true);
    for (FakeHost* host : {&near, &far}) {
        host->channel->setup();
        host->channel->start();
    }

    const Message message = test::request();
    near.offer(message);
    ASSERT_TRUE(eventually([&] { return !far.record().received.empty(); }));
    EXPECT_EQ(far.record().received[0], message);

    near.channel->abort(reason::kApplicationAborted);
    near.channel->join();
    far.channel->join();
    EXPECT_EQ(far.abort_reason(), reason::kApplicationAborted);
}

// The request is selected for neither stage and stays plain. The text block is compressed first
// and encrypted afterwards, which is why the outer kind is secure and its inner type is
// compressed.
TEST_F(Channel, EncryptsTheChosenKindsAndAllThatItCompressed) {
    start({kCtr, false, true}, {kDeflate, 0x0001, false, true});
    host.offer(test::request());
    host.offer(test::text_block("secret"));

    EXPECT_EQ(peer->receive_message().message->get_kind(), MessageKind::kRequest);
    const Message content = peer->receive_message().message;
    EXPECT_EQ(content->get_kind(), MessageKind::kSecure);
    EXPECT_EQ(content->get_header().get_encoding_inner_type(), msg::MessageType::kCompressed);
    EXPECT_THAT(log.text(), HasSubstr("message[header=1, content=1], encryption=1, compression=1]."));
}

// A plain no-operation message is tolerated under encryption, but a plain request is not. Of the
// four messages sent, the no-operation and request 1 are delivered; request 2 ends the session,
// and the properly sealed request 3 is no longer delivered.
TEST_F(Channel, AnInjectedPlainMessageEndsAnEncryptedSession) {
    start(kEncryptAll);
    send(msg::KivpNopMessage::create(MessageLevel::kSession));
    send(sealed(test::request(1)));
    send(test::request(2));
    send(sealed(test::request(3)));

    expect_abort(reason::kInternalError);
    const auto received = host.record().received;
    ASSERT_EQ(received.size(), 2U);
    EXPECT_TRUE(received[0]->is_nop());
    EXPECT_EQ(received[1]->get_message_sequence(), 1U);
}

// The same envelope is sent twice. The first copy is delivered, the second must end the session
// without a second delivery.
TEST_F(Channel, AReplayEndsTheSession) {
    start(kEncryptAll, kCompressAll);
    const Message envelope = sealed(test::request());
    send(envelope);
    send(envelope);

    expect_abort(reason::kInternalError);
    EXPECT_EQ(host.record().received.size(), 1U);
}

// Only compression is configured here, so no stage can decrypt the envelope, and it must not reach
// the host as it is.
TEST_F(Channel, AnEnvelopeThatNoStageOpensEndsTheSession) {
    start({}, kCompressAll);
    send(sealed(test::request()));
    expect_abort(reason::kInternalError);
}

// The host can decompress, but with encryption in force a compressed message counts only inside a
// secure envelope. This one arrives bare and must end the session before anything is delivered.
TEST_F(Channel, ACompressedMessageMayNotBypassTheDecrypter) {
    start(kEncryptAll, kCompressAll);
    msg::filter::KivpMessageCompressionFilter compression(0x0001);
    test::request()->write(compression);
    send(compression.take_compressed_msg());

    expect_abort(reason::kInternalError);
    EXPECT_THAT(host.record().received, IsEmpty());
}

// The host is given a message that is already sealed, which the encrypting stage cannot process.
// The failure must end the session like one on the receiving side.
TEST_F(Channel, AFailureOfASendingStageEndsTheSession) {
    start(kEncryptAll);
    host.offer(sealed(test::request()));
    expect_abort(reason::kInternalError);
}

// An exception from outside the protocol's own types, thrown while a message is handed to the
// host, is reported as kUnexpectedError instead of kInternalError.
TEST_F(Channel, AStandardExceptionEndsTheSession) {
    host.before_notify = [] { throw std::runtime_error("surprise"); };
    start();
    send(test::request());
    expect_abort(reason::kUnexpectedError);
}

TEST_F(Channel, AFailedWriteIsATransportFailureEvenWhenItsReportThrows) {
    start(kEncryptAll);
    ::shutdown(host.channel->get_tcp_socket(), SHUT_WR);
    // With the write side shut, the message can be encrypted but not written. It must be reported
    // as failed exactly once, to the host and to the listener, and the transport must end up
    // closed.
    const Message message = test::request();
    host.offer(message);

    host.channel->join();
    EXPECT_THAT(host.record().failed, ElementsAre(message));
    EXPECT_THAT(host.record().transport_failures, ElementsAre(reason::kTransportFailed));
    EXPECT_EQ(listener.failed, 1U);
    EXPECT_TRUE(host.channel->is_transport_closed());
}

TEST_F(Channel, MessagesThatWentToTheTransportTogetherFailTogether) {
    // All three wait when the sender starts, so that it writes them before it flushes.
    const Message messages[] = {test::request(1), test::request(2), test::request(3)};
    for (const Message& message : messages)
        host.offer(message);
    ::shutdown(connection.near.get(), SHUT_WR);
    // The write side is shut beforehand through the raw socket, because starting releases it from
    // the connection. None of the three messages may count as sent, even if it was handed over
    // before the failure showed, and they fail in the order offered.
    start();

    host.channel->join();
    EXPECT_THAT(host.record().failed, ElementsAre(messages[0], messages[1], messages[2]));
    EXPECT_THAT(host.record().sent, IsEmpty());
    EXPECT_THAT(host.record().transport_failures, ElementsAre(reason::kTransportFailed));
    EXPECT_EQ(listener.failed, 3U);
}

// The abort signal cannot be written, yet the host must still learn the reason of the abort.
TEST_F(Channel, AbortsTheSessionEvenWhenThePeerCannotBeTold) {
    start();
    ::shutdown(host.channel->get_tcp_socket(), SHUT_WR);
    host.channel->abort(reason::kApplicationAborted);
    EXPECT_EQ(host.abort_reason(), reason::kApplicationAborted);
}

// The peer's close alone does not fail the session at once; the channel first waits for the host
// to end. The timeout is cut to one second so that the test need not wait for the default sixty.
TEST_F(Channel, ThePeersCloseInMidRunFailsAfterTheTimeOut) {
    start({}, {}, 1);
    peer->close();

    host.channel->join();
    EXPECT_EQ(host.abort_reason(), reason::kTransportFailed);
    EXPECT_THAT(log.text(), HasSubstr("Transport timeout is detected in waiting on end of stream ("));
}

TEST_F(Channel, ThePeersCloseJustBeforeTheEndIsNoFailure) {
    start(kEncryptAll);
    peer->close();
    // The host may finish only once the channel is waiting, otherwise the test would not cover a
    // close that comes first. The text has to match the logged line letter for letter.
    ASSERT_TRUE(
        eventually([&] { return log.text().find("waint_on_eos started (60 sec, ch=0).") != std::string::npos; }));

    host.finish();
    host.channel->join();
    EXPECT_FALSE(host.is_aborted());
}

// The host's callback is held back while a request and a signal arrive and the connection is then
// reset. Once released, both messages must be delivered first, so the session ends with the
// signal's idle timeout and not with a transport failure.
TEST_F(Channel, WhatTheStagesStillHoldComesBeforeABrokenConnection) {
    std::promise<void> go_on;
    // The future is shared because the callback has to be copyable, and because it runs for more
    // than one message: every call waits on the same promise, and all pass once it is set.
    host.before_notify = [held = go_on.get_future().share()] { held.wait(); };
    start(kEncryptAll, kCompressAll);
    send(sealed(test::request()));
    send(msg::KivpSignalMessage::create(reason::kIdleTimeout, MessageLevel::kSession));
    EXPECT_TRUE(eventually([&] { return listener.received == 2; }));
    reset_connection();
    EXPECT_TRUE(eventually([&] { return log.text().find("Reset in receiving on a socket") != std::string::npos; }));

    go_on.set_value();
    host.channel->join();
    EXPECT_EQ(host.abort_reason(), reason::kIdleTimeout);
    EXPECT_EQ(host.record().received_at_end, 2U);
}

// Counterpart of the test above: with nothing held in the stages, the reset itself becomes the
// reason.
TEST_F(Channel, ABrokenConnectionIsATransportFailure) {
    start(kEncryptAll);
    reset_connection();
    host.channel->join();
    EXPECT_THAT(host.record().transport_failures, ElementsAre(reason::kTransportFailed));
}

// Destroying a running channel must stop its threads and close the connection in an orderly way,
// without reporting an abort to the host.
TEST_F(Channel, EndsItsThreadsWhenDestroyedWhileRunning) {
    start(kEncryptAll, kCompressAll);
    host.channel.reset();
    EXPECT_TRUE(peer->receive_message().end_of_stream);
    EXPECT_FALSE(host.is_aborted());
}

// start() is refused because setup() was not called. Shutting down must nevertheless close the
// connection, so that the peer sees the end of the stream.
TEST_F(Channel, ShutsDownThoughItNeverStarted) {
    host.channel =
        KivpSessionPrimaryChannel::create(KivtTxCtrlEndPoint::create_tcp(connection.near.release()), host, false);
    EXPECT_THROW(host.channel->start(), zelt::_rt::ZeltIllegalStateException);
    host.channel->shutdown(true);
    EXPECT_TRUE(peer->receive_message().end_of_stream);
}

// Each spec selects nothing for a different reason: the cipher by its value 1, although both flags
// are set, and the compression because both flags are off. Only then are the stages absent.
TEST_F(Channel, MakesNoStagesForChoicesThatSelectNothing) {
    start({1, true, true}, {kDeflate, 0x0001, false, false});
    EXPECT_FALSE(host.channel->get_encryption());
    EXPECT_FALSE(host.channel->get_compression());
    EXPECT_THAT(log.text(), HasSubstr("Compression request will be ignored since neither"));
}

// The same object is filled twice to stand for two channels. The byte counts add up to twice one
// request, while the elapsed time, meaningless as a sum, is positive after the first call and zero
// after the second.
TEST_F(Channel, SumsOnlyTheBytesOfSeveralChannels) {
    start();
    host.offer(test::request());
    ASSERT_TRUE(eventually([&] { return listener.sent == 1; }));

    msg::KivpTransportStatistics statistics;
    host.channel->get_transport_statistics(statistics);
    EXPECT_GT(statistics.get_elapsed().count(), 0);
    host.channel->get_transport_statistics(statistics);
    EXPECT_EQ(statistics.get_tx_bytes(), 2 * test::request()->get_encoded_length());
    EXPECT_EQ(statistics.get_elapsed().count(), 0);
    EXPECT_EQ(host.channel->record(false).time_left, std::chrono::milliseconds(128));
}

// Records what the handler is told about the statistics file. The first of the three reports comes
// without a file name, as none is known before start_recording() gets its parameters; the other
// two name the file, including the one from confirming again.
TEST_F(Channel, NamesTheStatisticsFileToItsHandlerOnlyOnceItRecords) {
    struct Descriptions final : KivpSessionChannelDefaultHandler {
        void on_transport_stat_recording_setup(const Channel&, const std::string& description) override {
            told.push_back(description);
        }
        std::vector<std::string> told;
    } handler;
    const test::TempDir folder;
    util::KivuStatisticsRecorderDefaultParameters parameters{folder / "stat"};
    parameters.set_transport_stat_log({.enabled = true});

    host.channel_handler = &handler;
    start();
    host.channel->confirm_primary();
    host.channel->start_recording(std::chrono::hours(1), parameters);
    host.channel->confirm_primary();
    // The recorder extends the configured base name "stat" with a suffix for the kind of
    // transport, which here is TCP.
    const std::string file = folder / "stat.transport.tcp";
    EXPECT_THAT(handler.told, ElementsAre("", file, file));
}

}  // namespace
}  // namespace _kiv::proto
