/*
 * Connects two Xarn wrappers through a test server and checks ports, congestion modes, closing,
 * time-outs and the statistics file. One wrapper is the connecting end and does most of the
 * sending, the other is what the server accepted. The engine works at its own pace, so a test that
 * reads the engine's figures polls until they have settled.
 */
#include <future>

#include <gmock/gmock.h>

#include "protocol/base/transport_exception.h"
#include "tests/engines/xarn/loopback.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "transport/socket/xarn_socket.h"

namespace _kiv::transport {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

class XarnWrapper : public testing::Test {
protected:
    // The flush is needed because a send alone may leave the bytes in the wrapper's buffer.
    void send(std::string_view text) {
        near.send(zelt::bytes_of(text));
        near.flush();
    }

    // The order of the members is the order of the handshake: the server exists first, then the
    // near end connects, and only then can the far end be accepted.
    test::XarnServer server;
    KivtXarnUtil near{server.connect().release(), 7};
    KivtXarnUtil far{server.accept().release()};
    zelt::Bytes buffer = zelt::Bytes(5);
};

TEST_F(XarnWrapper, BothEndsKnowTheServersPorts) {
    EXPECT_EQ(near.get_server_port(false), server.udp_port);
    EXPECT_EQ(far.get_server_port(true), server.udp_port);
    // Both ports must match, the connection's own 884 and the UDP port beneath it. The next two
    // lines get one of them wrong each.
    EXPECT_TRUE(far.bound_to_port(884, server.udp_port));
    EXPECT_FALSE(far.bound_to_port(server.udp_port, server.udp_port));
    EXPECT_FALSE(far.bound_to_port(884, 884));
    // The address shows port 884 and not the UDP port that carries the packets.
    EXPECT_EQ(near.get_connection_texts().peer_address, "127.0.0.1:884");
    EXPECT_EQ(near.get_connection_texts().local_address, far.get_connection_texts().peer_address);
    EXPECT_EQ(near.get_xarn_creation_value(), 7);
}

TEST_F(XarnWrapper, TheCongestionModeShowsInTheConnectionText) {
    const auto kind = [this] { return near.get_connection_texts().kind; };
    near.set_xarn_congestion(3);
    EXPECT_EQ(kind(), "Xarn [N]");
    near.set_xarn_congestion(8);
    // The 8 before it is accepted, while 16 is out of range and throws.
    EXPECT_THROW(near.set_xarn_congestion(16), zelt::_rt::ZeltStdException);
    // Names are a second way to set the mode, and the letter in brackets follows whichever call
    // came last.
    near.set_xarn_congestion_name("reckless");
    EXPECT_EQ(kind(), "Xarn [M]");
    near.set_xarn_congestion_name("fair");
    EXPECT_EQ(kind(), "Xarn [F]");

    near.set_xarn_congestion(2);
    // The window is 64 segments of 1'456 bytes, or 93'184 bytes. The engine may take the new mode
    // over a little later, hence the polling.
    EXPECT_TRUE(test::eventually([this] { return engine_statistics_of(near.get_socket())->cwnd == 64 * 1'456; }));
}

TEST_F(XarnWrapper, CloseDeliversWhatIsBufferedAndWakesTheReceiver) {
    // If the close comes first, the receive throws and the catch makes that a 0, the same result
    // as for a receive that was woken.
    auto receiving = std::async(std::launch::async, [this] {
        try {
            zelt::Bytes never(1);
            return near.receive(never);
        } catch (const io::KivtIOException&) {
            return std::size_t{0};
        }
    });
    near.send(zelt::bytes_of("hello"));
    near.set_sender_finished();
    near.close(false);
    EXPECT_EQ(receiving.get(), 0u);
    // The bytes were never flushed by the test, yet all five arrive before the far end sees the
    // end of the stream as 0.
    EXPECT_EQ(far.receive(buffer), 5u);
    EXPECT_EQ(zelt::text_of(buffer), "hello");
    EXPECT_EQ(far.receive(buffer), 0u);
    EXPECT_THROW(send("more"), io::KivtIOException);
}

TEST_F(XarnWrapper, APeerThatSendsNothingTimesOut) {
    const test::CapturedLog log;
    near.set_timeout(1, 1);
    EXPECT_THROW(near.receive(buffer), io::KivtIOException);
    EXPECT_THAT(log.text(), HasSubstr("A transport was timed out"));
}

TEST_F(XarnWrapper, TheStatisticsFileHasSixteenColumns) {
    const test::TempDir folder;
    util::KivuStatisticsRecorderDefaultParameters parameters(folder / "stat");
    parameters.set_transport_stat_log({.enabled = true});
    send("hello");
    xarn::Statistics engine;
    // The row is taken once, at the start of the recording. The bytes must be acknowledged and the
    // segment size must have reached 16'368 by then, or the row would hold earlier figures.
    ASSERT_TRUE(test::eventually([&] {
        engine = engine_statistics_of(near.get_socket()).value();
        return engine.acknowledged == 5 && engine.mss == 16'368;
    }));
    near.start_recording(1h, parameters);

    const std::vector<std::string> lines = test::lines_of(folder.read("stat.transport.xarn"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2],
              "Date_Time, Tx (bytes), Rx (bytes), TxAcq (bytes), RxAcq (bytes), Cwnd (bytes), RTT (usec), "
              "Retrans (bytes), Congestion, MSS (bytes), MaxTp (bps), LongCtxWait, TpTx (bps), TpRx (bps), "
              "AvgTpTx (bps), AvgTpRx (bps)");
    // Twelve values and the four rates at the end make the sixteen columns. The engine's
    // throughput is multiplied by 8 because the column is in bits per second.
    EXPECT_THAT(lines[3], testing::MatchesRegex("[^,]+, 5, 0, 5, 0, [1-9][0-9]*, [1-9][0-9]*, [0-9]+, [0-9]+, 16368, " +
                                                std::to_string(8 * engine.max_throughput) + ", [0-9]+(, [0-9.]+){4}"));
}

}  // namespace
}  // namespace _kiv::transport
