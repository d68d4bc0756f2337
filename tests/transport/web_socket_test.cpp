/*
 * Runs the WebSocket wrapper against a connected pair made by the test engine. The wrapper has to
 * keep the rules of closing and timing out, and report the addresses and counters of the
 * connection that carries it. The last test stands apart and turns option names into a bit mask.
 */
#include "transport/socket/web_socket.h"

#include <future>

#include <gmock/gmock.h>

#include "protocol/base/transport_exception.h"
#include "tests/engines/ws/pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thrown.h"

namespace _kiv::transport {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::SizeIs;

class WebSocket : public testing::Test {
protected:
    test::WsPair pair;
    KivtWebSocketUtil socket{pair.client.release(), false};
    std::array<std::uint8_t, 4> buffer{};
};

TEST_F(WebSocket, AnOrderlyCloseDeliversTheBufferAndEndsABlockedReceive) {
    // The thread may reach its receive before or after the close. Then it gets 0 bytes or an
    // exception, and both count as ended.
    auto blocked = std::async(std::launch::async, [&] {
        try {
            return socket.receive(buffer) == 0;
        } catch (const io::KivtIOException&) {
            return true;  // It came after the close.
        }
    });
    socket.send(zelt::bytes_of("farewell"));
    socket.set_sender_finished();
    // Nothing was flushed, so it is the close that must deliver the eight bytes.
    socket.close(false);
    EXPECT_TRUE(blocked.get());
    EXPECT_EQ(pair.server.receive(100), "farewell");
    EXPECT_THAT(test::thrown_by([&] { socket.receive(buffer); }).what(), HasSubstr("No socket is bound."));
    EXPECT_EQ(socket.get_cipher_name(), "");
}

TEST_F(WebSocket, ASilentPeerRunsIntoTheTimeOuts) {
    socket.set_timeout(1, 0);
    EXPECT_THAT(test::thrown_by([&] { socket.receive(buffer); }).what(), HasSubstr("was timed out."));
    // The socket stays usable after a time-out, and with 600 seconds only the short poll can end
    // the next wait.
    socket.set_timeout(600, 0);
    socket.set_short_recv_timeout();
    EXPECT_THROW(socket.receive(buffer, true), io::KivtTimeoutException);
}

TEST_F(WebSocket, AddressesAndStatisticsAreThoseOfTheConnectionUnderIt) {
    const KivtWebSocketUtil server(pair.server.release(), false);
    EXPECT_EQ(socket.get_connection_texts().kind, "WS");
    EXPECT_EQ(socket.get_connection_texts().peer_address, "127.0.0.1:" + std::to_string(pair.port));
    // The port is the server's own, so it matches there and not at the client, for which it is the
    // peer's.
    EXPECT_TRUE(server.bound_to_port(pair.port, 0));
    EXPECT_FALSE(socket.bound_to_port(pair.port, 0));

    const test::TempDir folder;
    util::KivuStatisticsRecorderDefaultParameters parameters(folder / "stat");
    parameters.set_transport_stat_log({.enabled = true});
    socket.send(zelt::bytes_of("abc"));
    socket.flush();
    socket.start_recording(1h, parameters);
    const std::vector<std::string> lines = test::lines_of(folder.read("stat.transport.ws"));
    // Three heading lines and the row taken at the start, which is written without waiting for
    // more rows.
    ASSERT_THAT(lines, SizeIs(4));
    EXPECT_THAT(lines[1], HasSubstr("Foreign " + server.get_connection_texts().local_address));
    // The count is 3 for "abc", so the framing around the payload is not included.
    EXPECT_THAT(lines[3], MatchesRegex("[^,]*, 3, 0, 3, 0, [1-9].*"));
}

TEST(WebSocketOptions, KnownNamesMakeTheMask) {
    KivtWebSocketUtil::build_ssl_op_table();
    // Names are split at colons and their bits joined. Empty parts add nothing, and a name must
    // match exactly: in the fourth row the lower-case name, the one after a space and
    // SSL_OP_NO_TLSv1_3 add no bits, which leaves 0x4000.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"SSL_OP_NO_SSLv3:SSL_OP_NO_TLSv1", 0x600'0000},
        {"SSL_OP_ALL", 0x8000'0854},
        {":SSL_OP_NO_TICKET::", 0x4000},
        {"ssl_op_all: SSL_OP_ALL:SSL_OP_NO_TLSv1_3:SSL_OP_NO_TICKET", 0x4000},
        {"", 0},
    };
    for (const auto& [names, mask] : cases)
        EXPECT_EQ(KivtWebSocketUtil::get_openssl_opts(names), mask) << names;
}

}  // namespace
}  // namespace _kiv::transport
