#include <future>

#include <gmock/gmock.h>

#include "protocol/base/transport_exception.h"
#include "protocol/messages/exception.h"
#include "protocol/messages/session/envelope.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/nop.h"
#include "protocol/messages/session/signal.h"
#include "protocol/messages/session/welcome.h"
#include "tests/support/captured_log.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"
#include "tests/transport/connection.h"
#include "transport/local_loopback.h"
#include "transport/tx_ctrl_end_point.h"

namespace _kiv::transport {
namespace {

using namespace proto::msg;
using test::thrown_by;

/// A session-level NOP with the pause flag.
constexpr char kPauseOnTheWire[] = "13120080 f1000010 00000000 00800000";

template <class Message>
MessageRef<Message> prepared() {
    MessageRef<Message> message = Message::create(MessageLevel::kSession);
    message->prepare();
    return message;
}

Received next_from(KivtEndPoint& end_point) {
    for (;;) {
        if (Received received = end_point.receive_message(); received.message || received.end_of_stream)
            return received;
    }
}

struct OverTcp {
    test::Connection connection;
    std::unique_ptr<KivtTxCtrlEndPoint> near = KivtTxCtrlEndPoint::create_tcp(connection.near.release());
    std::unique_ptr<KivtTxCtrlEndPoint> far = KivtTxCtrlEndPoint::create_tcp(connection.far.release());
};

struct OverLoopback {
    LocalLoopbackPair pair;
    KivtEndPoint* near = &pair.get_end_point();
    KivtEndPoint* far = &pair.get_peer();
};

template <class Link>
class EndPoint : public testing::Test {
protected:
    Link link;
    KivtEndPoint& near = *link.near;
    KivtEndPoint& far = *link.far;
};
using Links = testing::Types<OverTcp, OverLoopback>;
TYPED_TEST_SUITE(EndPoint, Links);

TYPED_TEST(EndPoint, CarriesAGreetingAndWhatFollowsIt) {
    this->far.send_msg(*prepared<KivpWelcomeMessage>());
    EXPECT_TRUE(this->near.receive_welcome());

    this->near.send_msg(*prepared<KivpHelloMessage>());
    this->near.send_msg(*prepared<KivpNopMessage>());
    EXPECT_EQ(this->near.abort(0x9FFD)->get_signal(), 0x9FFD);

    EXPECT_TRUE(this->far.receive_hello());
    EXPECT_TRUE(this->far.receive_message().message->is_nop());
    const auto signal = message_cast<KivpSignalMessage>(this->far.receive_message().message);
    EXPECT_EQ(signal->get_signal(), 0x9FFD);
    EXPECT_TRUE(signal->is_session_message());
}

TYPED_TEST(EndPoint, CountsTheBytesOfEachDirection) {
    this->near.send_msg(*prepared<KivpNopMessage>());
    this->far.receive_message();
    EXPECT_EQ(this->near.get_tx_bytes(), 16u);
    EXPECT_EQ(this->far.get_rx_bytes(), 16u);
    EXPECT_EQ(this->near.get_rx_bytes() + this->far.get_tx_bytes(), 0u);
}

TYPED_TEST(EndPoint, RefusesAMessageThatIsOutOfPlace) {
    this->near.send_msg(*prepared<KivpWelcomeMessage>());
    EXPECT_EQ(thrown_by<KivpMessageException>([&] { this->far.receive_message(); }).get_message(), "Unknown message.");

    this->far.send_msg(*prepared<KivpNopMessage>());
    EXPECT_EQ(thrown_by<zelt::_rt::ZeltIllegalArgumentException>([&] { this->near.receive_welcome(); }).get_message(),
              "The receive message is not a welcome message.");
}

TYPED_TEST(EndPoint, KeepsAbortsFromAnotherThreadBetweenMessages) {
    constexpr int kEach = 2000;
    const auto sender = std::async(std::launch::async, [&] {
        for (int i = 0; i < kEach; ++i)
            this->near.send_msg(*prepared<KivpNopMessage>());
    });
    const auto aborter = std::async(std::launch::async, [&] {
        for (int i = 0; i < kEach; ++i)
            this->near.abort(1);
    });

    int signals = 0;
    for (int i = 0; i < 2 * kEach; ++i)
        signals += next_from(this->far).message->is_signal_message();
    EXPECT_EQ(signals, kEach);
}

class TcpEndPoint : public testing::Test {
protected:
    void peer_writes(zelt::ByteView bytes) { ASSERT_TRUE(zelt::write_all(connection.far.get(), bytes)); }

    test::CapturedLog log;
    test::Connection connection;
    std::unique_ptr<KivtTxCtrlEndPoint> end_point = KivtTxCtrlEndPoint::create_tcp(connection.near.release());
};

TEST_F(TcpEndPoint, SeesTheEndOfTheStreamBetweenMessages) {
    peer_writes(test::from_hex(kPauseOnTheWire));
    connection.far.reset();
    const Received first = end_point->receive_message();
    EXPECT_FALSE(first.end_of_stream);
    EXPECT_TRUE(message_cast<KivpNopMessage>(first.message)->has_flags(KivpNopMessage::kPause));

    const Received second = end_point->receive_message();
    EXPECT_TRUE(second.end_of_stream);
    EXPECT_FALSE(second.message);
    EXPECT_FALSE(end_point->receive_welcome());
}

TEST_F(TcpEndPoint, FailsWhereverInAMessageTheStreamEnds) {
    const zelt::Bytes whole = test::from_hex(kPauseOnTheWire);
    for (std::size_t size = 1; size < whole.size(); ++size) {
        test::Connection cut;
        const auto receiver = KivtTxCtrlEndPoint::create_tcp(cut.near.release());
        zelt::write_all(cut.far.get(), zelt::ByteView(whole).first(size));
        cut.far.reset();
        EXPECT_THROW(receiver->receive_message(), io::KivtIOException) << size;
    }
}

TEST_F(TcpEndPoint, GivesUpAShortWaitAndThenReceives) {
    end_point->set_timeout(600, 0);
    end_point->set_short_recv_timeout();
    EXPECT_THROW(end_point->receive_message(), io::KivtTimeoutException);
    peer_writes(test::from_hex(kPauseOnTheWire));
    EXPECT_TRUE(end_point->receive_message().message->is_nop());
}

TEST_F(TcpEndPoint, ClosesInErrorWhileASenderIsInsideAMessage) {
    end_point->set_bwmgt({.send_limit = 1});
    auto sender = std::async(std::launch::async, [&] { end_point->send_msg(*prepared<KivpNopMessage>()); });
    ASSERT_EQ(test::to_hex(connection.read_far(1)), "13");
    end_point->close_if(false, {.in_error = true});
    EXPECT_FALSE(end_point->is_closed());

    end_point->close();
    EXPECT_THROW(sender.get(), io::KivtIOException);
    EXPECT_EQ(end_point->get_tcp_socket(), -1);
}

TEST_F(TcpEndPoint, AnswersOnlyForTheTransportThatItHas) {
    const auto accepted = KivtTxCtrlEndPoint::create_tcp(connection.far.release());
    EXPECT_TRUE(accepted->tcp_bound_to_port(connection.far_port));
    EXPECT_FALSE(accepted->ws_bound_to_port(connection.far_port));
    EXPECT_EQ(accepted->get_xarn_socket(), -1);
    EXPECT_THROW(accepted->get_xarn_creation_value(), zelt::_rt::ZeltIllegalStateException);

    KivtTxCtrlEndPoint unbound;
    unbound.close();
    EXPECT_THAT(log.text(), testing::HasSubstr("Closing transport which is unavailable could not be performed."));
    EXPECT_EQ(unbound.get_send_limit(), kUnlimitedBandwidth);
    EXPECT_THROW(unbound.set_timeout(1, 0), zelt::_rt::ZeltIllegalStateException);
}

TEST(Loopback, HandsOverTheMessageItselfButNoEnvelope) {
    const test::CapturedLog log;
    LocalLoopbackPair pair;
    const MessageRef<> nop = prepared<KivpNopMessage>();
    pair.get_end_point().send_msg(*nop);
    EXPECT_EQ(pair.get_peer().receive_message().message, nop);

    const Received nothing = pair.get_peer().receive_message();
    EXPECT_FALSE(nothing.message || nothing.end_of_stream);
    const auto envelope = KivpSecureMessage::create_from_header(KivpMessageHeader::create(MessageLevel::kSession));
    EXPECT_THROW(pair.get_end_point().send_msg(*envelope), zelt::_rt::ZeltStdException);
}

TEST(Loopback, AQueueTakesMessagesWhileItIsBelowItsCapacity) {
    KivtLocalLoopbackQueue queue;
    const auto nop = prepared<KivpNopMessage>();
    EXPECT_FALSE(queue.push(*nop));
    queue.set_capacity(nop->get_encoded_length() + 1);
    EXPECT_TRUE(queue.push(*nop));
    EXPECT_TRUE(queue.push(*nop));
    EXPECT_FALSE(queue.push(*nop));
    queue.pop();
    EXPECT_TRUE(queue.push(*nop));
}

}  // namespace
}  // namespace _kiv::transport
