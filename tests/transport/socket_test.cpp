/*
 * Checks a TCP wrapper over a real connection, and its retry loops over a double whose calls fail
 * by script. In the TCP tests the wrapper takes the near end, while the test plays the peer on the
 * far end. Where a wait is under test, another thread blocks in the wrapper until the test closes
 * it, feeds it or stores a signal. The stored signal and the double's script belong to the whole
 * process and not to a fixture, so a test has to clear or overwrite them.
 */
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <fstream>
#include <future>

#include <gmock/gmock.h>

#include "product/services/signals.h"
#include "protocol/base/exception.h"
#include "protocol/base/transport_exception.h"
#include "runtime/core/scope_exit.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/thrown.h"
#include "tests/transport/connection.h"
#include "transport/socket/tcp_socket.h"

namespace _kiv::transport {
namespace {

using namespace std::chrono_literals;
using io::KivtIOException;
using io::KivtTimeoutException;
using test::thrown_by;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using zelt::bytes_of;

// The period 251 is prime, so it shares no factor with a power-of-two buffer size. Byte 251 is 0
// again but byte 256 is 5, so a block of 256 bytes that is lost or repeated shows up in a
// comparison.
zelt::Bytes pattern(std::size_t size) {
    zelt::Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

// Taking 10 of 64 bytes leaves 54 unread, and until those are gone even one new byte is refused.
// Consuming 55 would pass the end and throws; consuming exactly 54 empties the buffer, which then
// takes 64 again.
TEST(Buffer, IsDrainedCompletelyBeforeItIsFilledAgain) {
    KivtBuffer buffer(64);
    EXPECT_EQ(buffer.put(pattern(100)), 64u);
    buffer.consume(10);
    EXPECT_EQ(thrown_by([&] { buffer.put(pattern(1)); }).get_message(), "The buffer is now reading to flush.");
    EXPECT_EQ(thrown_by([&] { buffer.consume(55); }).get_message(), "The cursor will overflow.");
    buffer.consume(54);
    EXPECT_EQ(buffer.put(pattern(100)), 64u);
}

class TcpSocket : public testing::Test {
protected:
    // The text is cut to the count that the wrapper returns, so an empty string means that the
    // stream ended before the first byte.
    std::string receive(std::size_t size, bool short_poll = false) {
        zelt::Bytes bytes(size);
        bytes.resize(socket.receive(bytes, short_poll));
        return std::string(zelt::text_of(bytes));
    }

    // A failed ASSERT leaves only this helper, and the calling test runs on.
    void peer_writes(std::string_view text) { ASSERT_TRUE(zelt::write_all(connection.far.get(), bytes_of(text))); }

    // Value must be the type the kernel uses for the option, such as int for TCP_NODELAY and
    // timeval for the two time-outs.
    template <class Value>
    Value option(int level, int name) const {
        Value value{};
        socklen_t size = sizeof value;
        EXPECT_EQ(getsockopt(socket.get_socket(), level, name, &value, &size), 0);
        return value;
    }

    // The order of these members matters: the log is built before the socket and outlives it, and
    // the connection must exist before its near end is released to the socket.
    test::CapturedLog log;
    test::Connection connection;
    KivtSocketUtil socket{connection.near.release()};
};

TEST_F(TcpSocket, CarriesMoreThanItsBuffersHoldInBothDirections) {
    KivtSocketUtil peer(connection.far.release());
    peer.set_bwmgt({.send_limit = 16'000'000, .recv_limit = 16'000'000});
    const zelt::Bytes sent = pattern(700'001);
    // The peer needs its own thread, because it echoes only after the whole pattern has come in.
    // On a single thread, a send larger than the buffers would wait for a reader that never runs.
    const auto echo = std::async(std::launch::async, [&] {
        zelt::Bytes bytes(sent.size());
        peer.receive(bytes);
        peer.send(bytes);
        peer.flush();
    });

    // The pieces are 7 and 699'994 bytes long, so the second one starts at an odd offset into the
    // pattern.
    socket.send(zelt::ByteView(sent).first(7));
    socket.send(zelt::ByteView(sent).subspan(7));
    socket.flush();
    EXPECT_TRUE(receive(sent.size()) == zelt::text_of(sent));
    EXPECT_EQ(socket.statistics().get_tx_bytes(), sent.size());
    EXPECT_EQ(socket.statistics().get_rx_bytes(), sent.size());
}

TEST_F(TcpSocket, TellsACleanEndOfTheStreamFromACutOne) {
    peer_writes("abcdef");
    connection.far.reset();
    EXPECT_EQ(receive(2), "ab");
    // Four of the six bytes are left when ten are asked for, so the stream ends inside the request
    // and the call throws. The next call finds the end before its first byte and returns nothing.
    EXPECT_EQ(thrown_by<KivtIOException>([&] { receive(10); }).get_message(),
              "Unexpected end of stream in receiving on a socket.");
    EXPECT_EQ(receive(10), "");
}

TEST_F(TcpSocket, ReportsAConnectionThatWasReset) {
    // Lingering for zero seconds makes the close send a reset instead of an orderly end of the
    // stream.
    const linger at_once{1, 0};
    setsockopt(connection.far.get(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
    connection.far.reset();
    EXPECT_EQ(thrown_by<KivtIOException>([&] { receive(1); }).get_message(),
              "Socket error in receiving on a socket. Connection reset by peer.");
    // There is no flush here, so the send must be large enough to reach the socket by itself.
    EXPECT_EQ(thrown_by<KivtIOException>([&] { socket.send(pattern(100'000)); }).get_message(),
              "Socket error in sending on a socket.");
}

TEST_F(TcpSocket, DescribesAndConfiguresItsDescriptor) {
    EXPECT_NE(option<int>(IPPROTO_TCP, TCP_NODELAY), 0);
    const ConnectionTexts texts = socket.get_connection_texts();
    EXPECT_EQ(texts.kind, "TCP");
    EXPECT_EQ(texts.peer_address, "127.0.0.1:" + std::to_string(connection.far_port));
    // The port that the far end sees as its peer is this socket's own local port. The far end's
    // port is no match, as the next line shows.
    EXPECT_TRUE(socket.bound_to_port(KivtSocketUtil::get_peer_port(connection.far.get()), 0));
    EXPECT_FALSE(socket.bound_to_port(connection.far_port, 0));
    // A descriptor that is no socket has no address, which gives an empty text and no exception.
    EXPECT_EQ(KivtSocketUtil::get_local_address_text(zelt::Descriptor(open("/dev/null", O_RDONLY)).get()), "");

    // Without a time-out a receive still waits in steps, so that it looks at the stored signal now and then.
    const struct {
        // For 60 seconds with nothing specified the kernel waits 7 seconds at a time, and for 5
        // seconds it waits 1. A specified 3 replaces these steps. With a time-out of 0 the send
        // wait stays 0, which to the kernel means no limit, even when 3 is specified.
        std::uint32_t seconds, specified;
        long receive_wait, send_wait;
    } cases[] = {{0, 0, 1, 0}, {0, 3, 3, 0}, {60, 0, 7, 7}, {60, 3, 3, 3}, {5, 0, 1, 1}};
    // One socket goes through all rows, so each call must also replace what the row before it had
    // set.
    for (const auto& [seconds, specified, receive_wait, send_wait] : cases) {
        socket.set_timeout(seconds, specified);
        EXPECT_EQ(option<timeval>(SOL_SOCKET, SO_RCVTIMEO).tv_sec, receive_wait);
        EXPECT_EQ(option<timeval>(SOL_SOCKET, SO_SNDTIMEO).tv_sec, send_wait);
    }

    // An algorithm the kernel does not know is reported by the result and the log, not by an
    // exception.
    EXPECT_EQ(KivtSocketUtil::set_congestion_control(socket.get_socket(), "nonesuch", "in a test"), -1);
    EXPECT_THAT(log.text(), HasSubstr("TCP congestion control in a test : nonesuch."));
}

// The wait is twice the round trip, so 400 ms gives 800 ms and 2 s gives 4 s. Doubling 10 ms would
// give 20 ms, but the result does not fall below 64 ms. With 5 as the second argument the 4 s
// shrink to 1 s, and with no measured round trip the wait is 500 ms.
TEST(ShortReceiveWait, FollowsTheRoundTripTime) {
    EXPECT_EQ(short_recv_timeout_for(10ms, 60), 64ms);
    EXPECT_EQ(short_recv_timeout_for(400ms, 60), 800ms);
    EXPECT_EQ(short_recv_timeout_for(2s, 100), 4s);
    EXPECT_EQ(short_recv_timeout_for(2s, 5), 1s);
    EXPECT_EQ(short_recv_timeout_for(std::nullopt, 60), 500ms);
}

TEST_F(TcpSocket, GivesUpOnASilentPeer) {
    socket.set_timeout(2, 0);
    EXPECT_EQ(thrown_by<KivtIOException>([&] { receive(1); }).get_message(), "A transport on a socket was timed out.");
    EXPECT_THAT(log.text(), ContainsRegex(R"(A transport was timed out \(sock=[0-9]+, elapsed=[0-9]+ sec\)\.)"));
}

TEST_F(TcpSocket, ShortPollsConsumeNothingAndStillEndInTheTimeOut) {
    socket.set_timeout(2, 0);
    socket.set_short_recv_timeout();
    // With nothing received, a short poll ends in its own exception type, and the caller may
    // simply ask again. The "abcd" below shows that the stream lost nothing.
    EXPECT_THAT(thrown_by<KivtTimeoutException>([&] { receive(4, true); }).what(),
                StartsWith("_kiv::transport::KivtTimeoutException @ _kiv::transport::KivtSocketUtil"));
    peer_writes("abcdef");
    EXPECT_EQ(receive(4, true), "abcd");
    // Half of what is asked for is there already, so this poll may not give up.
    EXPECT_EQ(thrown_by<KivtIOException>([&] { receive(4, true); }).get_message(),
              "A transport on a socket was timed out.");
    EXPECT_THAT(log.text(), Not(HasSubstr("monitor")));
}

TEST_F(TcpSocket, AStoredSignalEndsAWaitOnlyWhenSignalsAreHandled) {
    _std::signal::store_signal(SIGINT);
    // The stored number outlives the test, so it is set back to 0 even if an assertion leaves
    // early.
    const zelt::ScopeExit forget([] { _std::signal::store_signal(0); });
    // At 600 seconds the time-out cannot be what ends the waits below.
    socket.set_timeout(600, 0);
    socket.set_short_recv_timeout();
    EXPECT_THROW(receive(1, true), KivtTimeoutException);

    socket.set_signal_handling(true);
    EXPECT_EQ(thrown_by<proto::KivpException>([&] { receive(1); }).get_reason(), 0x9FFD);
    // A limit of 0 never grants the byte, so the flush waits for its allowance and not in a system
    // call. That wait has to notice the signal too.
    socket.set_bwmgt({.send_limit = 0});
    socket.send(bytes_of("x"));
    EXPECT_EQ(thrown_by<proto::KivpException>([&] { socket.flush(); }).get_reason(), 0x9FFD);
}

// The handler may run just after the receiving thread looked at the stored number, or on another thread: either way
// the call it waits in goes on waiting.
TEST_F(TcpSocket, ASignalStoredDuringAWaitEndsItAlsoWithoutATimeOut) {
    // Locals go in reverse order: the far end is closed first, which frees a blocked receiver,
    // then the future joins its thread, and only then is the signal cleared.
    const zelt::ScopeExit forget([] { _std::signal::store_signal(0); });
    socket.set_timeout(0, 0);
    socket.set_signal_handling(true);
    std::atomic<pid_t> receiver_id = 0;
    auto receiver = std::async(std::launch::async, [&] {
        receiver_id = gettid();
        return thrown_by<proto::KivpException>([&] { receive(1); }).get_reason();
    });
    // Whatever fails, the receiver must not outlive the test.
    const zelt::ScopeExit hang_up([&] { connection.far.reset(); });
    // The first field of this file is the number of the system call a thread is blocked in. It is
    // the word "running" for a thread that is not blocked, and then no number can be read. An id
    // of 0 means that the thread has not stored its own yet.
    const auto receiving = [&] {
        std::ifstream call("/proc/self/task/" + std::to_string(receiver_id) + "/syscall");
        long number = -1;
        return receiver_id != 0 && call >> number && number == SYS_recvfrom;
    };
    ASSERT_TRUE(test::eventually(receiving));

    // Only the number is stored and no signal is raised, so no system call is interrupted. The
    // receiver finds it when its current one-second wait runs out.
    _std::signal::store_signal(SIGINT);
    ASSERT_EQ(receiver.wait_for(test::kPatience), std::future_status::ready);
    EXPECT_EQ(receiver.get(), 0x9FFD);
}

TEST_F(TcpSocket, CloseEndsTheWaitsOfOtherThreads) {
    // Nothing may be sent under a limit of 0, so the flush below cannot finish by itself.
    socket.set_bwmgt({.send_limit = 0});
    socket.send(bytes_of("never granted"));
    auto sender = std::async(std::launch::async, [&] { socket.flush(); });
    auto closer = std::async(std::launch::async, [&] { socket.close(false); });
    auto receiver = std::async(std::launch::async, [&] {
        try {
            return receive(1);
        } catch (const KivtIOException&) {
            return std::string();
        }
    });
    // The allowance is counted before the bytes arrive, so the receiver may still be short of its
    // system call. If the close comes first, its receive throws, which the catch above turns into
    // the same empty text.
    ASSERT_TRUE(test::eventually([&] { return socket.statistics().get_rx_acquire_bytes() > 0; }));

    socket.close(true);
    // The future carries the exception over from the sender's thread.
    EXPECT_EQ(thrown_by<KivtIOException>([&] { sender.get(); }).get_message(), "No socket is bound at _send.");
    EXPECT_EQ(receiver.get(), "");
    closer.get();
    EXPECT_TRUE(socket.is_closed());
    EXPECT_EQ(thrown_by<KivtIOException>([&] { receive(1); }).get_message(), "No socket is bound at _recv.");
    // This close drops the buffered text, and the peer sees only the end of the stream.
    EXPECT_TRUE(connection.read_far(100).empty());
}

TEST_F(TcpSocket, AnOrderlyCloseWaitsForTheSenderAndFlushes) {
    auto closer = std::async(std::launch::async, [&] { socket.close(false, true); });
    // This log entry shows that the close has begun and is waiting for the sender. The text sent
    // after it must still go out.
    ASSERT_TRUE(test::eventually([&] { return log.text().find("senderFinished=0") != std::string::npos; }));
    socket.send(bytes_of("last words"));
    socket.set_sender_finished();
    closer.get();
    EXPECT_EQ(zelt::text_of(connection.read_far(100)), "last words");
}

TEST_F(TcpSocket, LettingGoLeavesTheConnectionToItsOtherHolders) {
    // A duplicate shares the connection, so shutting it down through either descriptor would end
    // it for both. Closing one descriptor does not.
    const zelt::Descriptor copy(dup(socket.get_socket()));
    socket.just_close(false);
    // The temporary wrapper dies at the end of this statement and must leave the descriptor open
    // for the write below.
    KivtSocketUtil(copy.get()).set_owns_socket(false);
    ASSERT_TRUE(zelt::write_all(copy.get(), bytes_of("alive")));
    EXPECT_EQ(zelt::text_of(connection.read_far(5)), "alive");
}

/// A socket whose calls fail with the errors of a script, and then move one byte each.
class ScriptedSocket final : public ipc::RefusesTransfer<"ScriptedSocket", SocketWrapper> {
public:
    // These are static because the backend's functions get a descriptor and no object. The front
    // error is the next one reported.
    static inline std::deque<int> errors;
    static inline std::uint64_t progress = 0;
    static inline std::uint64_t progress_per_call = 0;

    // The 7 is only a number for the log, since every call of the backend is answered by a
    // function of this class.
    ScriptedSocket() : RefusesTransfer(kBackend, 7) { progress_per_call = 0; }

    bool bound_to_port(std::uint16_t, std::uint16_t) const override { return false; }
    std::uint16_t get_server_port(bool) const override { return 0; }
    ConnectionTexts get_connection_texts() const override { return {}; }
    TransportCounters& statistics() const noexcept override { return statistics_; }

private:
    // With {EINTR, EAGAIN} queued, two calls return -1 with those errors and the third moves one
    // byte. The untyped parameter lets one function serve both sending and receiving.
    static ssize_t call(int, auto) {
        if (errors.empty())
            return 1;
        progress += progress_per_call;
        errno = errors.front();
        errors.pop_front();
        return -1;
    }
    static int succeed(int, auto...) { return 0; }

    static constexpr SocketBackend kBackend{
        .kind = TransportKind::kXarn,
        .source = "ScriptedSocket",
        .noun = "socket",
        .unbound_at_send = "",
        .unbound_at_receive = "",
        .receive_error = "broken",
        .send = call,
        .receive = call,
        .shutdown = succeed,
        .close = succeed,
        .set_send_timeout = succeed,
        .set_receive_timeout = succeed,
        .round_trip_time = nullptr,
        .progress = [](int) { return std::optional(progress); },
    };

    TransportRecorder& recorder() const noexcept override { return recorder_; }

    // Mutable because const accessors hand out changeable references. The recorder is built on the
    // counters, so they come first.
    mutable KivtSocketUtilStatistics statistics_;
    mutable KivtSocketUtilStatisticsRecorder recorder_{statistics_};
};

class SocketLoops : public testing::Test {
protected:
    // The send only fills the buffer, and the flush makes the scripted calls. A script that throws
    // midway leaves errors behind, which the next assignment discards.
    void send_through(std::deque<int> errors) {
        ScriptedSocket::errors = std::move(errors);
        socket.send(byte);
        socket.flush();
    }

    void receive_through(std::deque<int> errors) {
        ScriptedSocket::errors = std::move(errors);
        EXPECT_EQ(socket.receive(byte), 1u);
    }

    test::CapturedLog log;
    ScriptedSocket socket;
    std::uint8_t byte[1]{};
};

TEST_F(SocketLoops, RepeatACallThatASignalInterrupted) {
    send_through({EINTR, EAGAIN, EINTR});
    // A wait is no failure, and only the debug level tells of it.
    EXPECT_EQ(log.text(), "");
    zelt_log_set_level(zelt::_std::LogLevel::kDebug);
    send_through({EINTR, EAGAIN, EINTR});
    EXPECT_THAT(log.text(), HasSubstr("A transport timeout monitor was setup (sock=7, _send)."));
    // The monitor starts with the EAGAIN and ends when a later call returns 1.
    EXPECT_THAT(log.text(), HasSubstr("A transport timeout monitor becomes disabled (sock=7, ret=1, errno=0, _send)."));
    receive_through({EINTR});
    EXPECT_EQ(socket.statistics().get_tx_bytes(), 2u);

    _std::signal::store_signal(SIGTERM);
    const zelt::ScopeExit forget([] { _std::signal::store_signal(0); });
    socket.set_signal_handling(true);
    // The EINTR that was simply retried above now ends the call, because a signal is stored and
    // handling is on.
    EXPECT_THROW(receive_through({EINTR}), proto::KivpException);
}

TEST_F(SocketLoops, WaitOutAStalledSendThatIsNotMonitored) {
    socket.set_timeout_monitor_sending(false);
    send_through({EAGAIN, EAGAIN, EAGAIN});
    EXPECT_EQ(log.text(), "");
    // Without the monitor an EAGAIN is still retried, but a real error such as EPIPE ends the
    // send.
    EXPECT_THROW(send_through({EAGAIN, EPIPE}), KivtIOException);
}

TEST_F(SocketLoops, SeeNoStallWhileTheEngineMovesData) {
    // Each failing call now raises the engine's progress by one, so no two polls in a row see the
    // same value.
    ScriptedSocket::progress_per_call = 1;
    receive_through({EAGAIN, EAGAIN, EAGAIN});
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(thrown_by<KivtIOException>([&] { receive_through({EPIPE}); }).get_message(), "broken");
}

}  // namespace
}  // namespace _kiv::transport
