/*
 * Checks the byte stream that the adapter makes of a WebSocket connection. The WsStream tests run
 * once plain and once with TLS: they move bulk data, hold a sender back, close under load and talk
 * to Python's websockets library in both roles. The WsSocket tests cover time-outs, shutdown,
 * references and the error codes of connections that fail. Calls that block until the other end
 * acts run in threads of their own, and since errno belongs to a thread, it is read in the thread
 * that made the call.
 */
#include <future>
#include <random>

#include <gmock/gmock.h>

#include "tests/engines/ws/pair.h"
#include "tests/support/pki.h"

namespace {

using namespace std::chrono_literals;
using test::WsHandle;
using test::WsPair;

// The fixed seed gives the same text on each run. The text is doubled until it is long enough and
// then cut: for 6'000'001 bytes it grows to 65'521 * 128 = 8'386'688 first.
std::string noise(std::size_t size) {
    constexpr std::size_t kPeriod = 65'521;  // A prime, so that no lost buffer goes unnoticed.
    std::string text(kPeriod, '\0');
    std::ranges::generate(text, [random = std::minstd_rand(7)]() mutable { return static_cast<char>(random() >> 8); });
    while (text.size() < size)
        text += text;
    text.resize(size);
    return text;
}

// The value goes into the microseconds of a timeval, so it must stay below a million. A failed
// ASSERT_EQ leaves only this function; the calling test goes on.
void set_timeout(int socket, int option, suseconds_t microseconds) {
    const timeval time{0, microseconds};
    ASSERT_EQ(ws_socket_setsockopt(socket, option, &time, sizeof time), 0);
}

// Wrap the call itself in this, as any call in between may overwrite errno. Only -1 counts as a
// failure; byte counts and handles give 0.
int error_of(ssize_t result) {
    return result == -1 ? errno : 0;
}

/// Sends until the peer, which is not reading, holds all that it can; returns how much that is.
std::size_t fill(const WsHandle& socket, std::string_view text) {
    // The time-out is what ends the loop below: once the buffers are full, a send waits 200 ms and
    // fails. Its error is left in errno for the caller to check.
    set_timeout(socket, kWsSendTimeout, 200'000);
    std::size_t sent = 0;
    for (ssize_t count = 0; (count = ws_socket_send(socket, zelt::bytes_of(text.substr(sent)))) > 0;)
        sent += static_cast<std::size_t>(count);
    return sent;
}

/// The parameter says whether there is TLS.
class WsStream : public testing::TestWithParam<bool> {
protected:
    // Without TLS the attempt keeps its defaults, which is what python() and the cipher test rely
    // on to tell the two runs apart.
    WsStream() {
        if (!GetParam())
            return;
        attempt.client.tls = {.ca_file = pki.make_ca("root")};
        attempt.server = {
            pki.make_certificate("server", {.issuer = "root", .extensions = "subjectAltName = IP:127.0.0.1"}),
            pki.rsa_key()};
    }

    /// Runs a script with python3-websockets, which gets the port or 0, the CA file, the certificate and the key.
    test::Process python(const std::string& script, std::uint16_t port) const {
        // The script must define main() and start at the left margin, as it is pasted between two
        // pieces of Python. In the plain run the file names are empty strings, which Python takes
        // as false, and so the scripts leave TLS out.
        return test::Process({"/usr/bin/python3", "-c",
                              "import asyncio, ssl, sys, websockets\n"
                              "port, ca, certificate, key = sys.argv[1:]\n" +
                                  script + "asyncio.run(main())\n",
                              std::to_string(port), GetParam() ? attempt.client.tls->ca_file : "",
                              attempt.server.certificate_file, attempt.server.key_file});
    }

    test::Pki pki;
    test::WsAttempt attempt;
};

INSTANTIATE_TEST_SUITE_P(, WsStream, testing::Bool(), [](const auto& row) { return row.param ? "Tls" : "Plain"; });

TEST_P(WsStream, CarriesMegabytesBothWaysAtOnce) {
    const WsPair pair(attempt);
    ASSERT_EQ(pair.error, 0);
    // A cipher name exists exactly when there is TLS.
    EXPECT_EQ(ws_socket_get_cipher_name(pair.client).has_value(), GetParam());
    EXPECT_EQ(ws_socket_get_cipher_name(pair.client), ws_socket_get_cipher_name(pair.server));

    const std::string text = noise(6'000'001);
    // Both senders need threads, because the text may well exceed what the buffers hold. The main
    // thread drains the server first, so the upward stream must get through while the downward one
    // stands still.
    auto up = std::async(std::launch::async, [&] { return pair.client.send_all(text); });
    auto down = std::async(std::launch::async, [&] { return pair.server.send_all(text); });
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes on a failure.
    EXPECT_TRUE(pair.server.receive(text.size()) == text);
    EXPECT_TRUE(pair.client.receive(text.size()) == text);
    EXPECT_TRUE(up.get() && down.get());
}

TEST_P(WsStream, APeerThatDoesNotReadHoldsTheSenderBackAndTheCloseLosesNothing) {
    // Has to be more than all buffers on the way can hold, or the sender would never be stopped;
    // the ASSERT_LT below checks that.
    const std::string text = noise(40'000'000);
    for (const bool from_client : {true, false}) {
        WsPair pair(attempt);
        WsHandle& sender = from_client ? pair.client : pair.server;
        const WsHandle& receiver = from_client ? pair.server : pair.client;
        const std::size_t sent = fill(sender, text);
        // Still the error of the last send in fill(), so nothing may come between the two lines.
        EXPECT_EQ(errno, EAGAIN);
        ASSERT_LT(sent, text.size());

        // The close runs in a thread because the receiver only now starts to read what is under
        // way. release() gives the reference away, so that the destructor of the handle does not
        // close it a second time.
        auto closed = std::async(std::launch::async, [&] { return ws_socket_close(sender.release()); });
        // A peer that goes on talking must not draw a reset.
        std::string received;
        // receive() returns a short piece only when the stream ends, and an empty one when nothing
        // is left; that ends the loop.
        for (std::string piece; !(piece = receiver.receive(50'000)).empty(); received += piece)
            receiver.send_all("chatter");
        EXPECT_EQ(received.size(), sent);
        EXPECT_TRUE(text.starts_with(received));
        EXPECT_EQ(closed.get(), 0);
        EXPECT_EQ(error_of(ws_socket_send(receiver, zelt::bytes_of("late"))), EPIPE);
    }
}

TEST_P(WsStream, ItsClientTalksToAnIndependentServer) {
    // The server sends its data only after its ping has been answered. The message then comes as
    // three fragments, the middle one empty, which the client must not take for the end of the
    // stream. The server also offers another subprotocol first, so the first fragment shows which
    // one was agreed on.
    test::Process server = python(R"(
async def answer(peer):
    await (await peer.ping())
    await peer.send([peer.subprotocol.encode(), b"", b" in fragments"])
    async for frame in peer:
        await peer.send(frame)
    print("closed", peer.close_code, flush=True)

async def main():
    tls = None
    if certificate:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(certificate, key)
    async with websockets.serve(answer, "127.0.0.1", 0, ssl=tls, subprotocols=["other", "ws_api"]) as server:
        print(server.sockets[0].getsockname()[1], "is the port", flush=True)
        await asyncio.Future()
)",
                                  0);
    ASSERT_TRUE(server.await_output("is the port")) << server.err();
    WsHandle client(ws_socket_new(attempt.client));
    // The server lets the system choose its port and prints it first; std::stoi reads the number
    // and stops at the space after it.
    ASSERT_EQ(ws_socket_connect(client, "127.0.0.1", static_cast<std::uint16_t>(std::stoi(server.out())), {}), 0);
    // 6 bytes of "ws_api", none, and 13 of " in fragments" make 19.
    EXPECT_EQ(client.receive(19), "ws_api in fragments");
    const std::string text = noise(300'000);
    ASSERT_TRUE(client.send_all(text));
    EXPECT_TRUE(client.receive(text.size()) == text);
    EXPECT_EQ(ws_socket_close(client.release()), 0);
    // 1000 is the WebSocket code for a normal closure, so the close was a proper handshake and not
    // just a lost connection.
    EXPECT_TRUE(server.await_output("closed 1000")) << server.out() << server.err();
}

TEST_P(WsStream, ItsServerTalksToAnIndependentClient) {
    // Listens before the client is started, so that its connection cannot be refused.
    const test::ListeningSocket listener;
    test::Process client = python(R"(
async def main():
    tls = ssl.create_default_context(cafile=ca) if ca else None
    async with websockets.connect(f"{'wss' if ca else 'ws'}://127.0.0.1:{port}/", ssl=tls,
                                  subprotocols=["ws_api"]) as peer:
        await peer.send([b"x" * 200000, b"end"])
        print(peer.subprotocol, await peer.recv())
)",
                                  listener.port);
    const WsHandle server(ws_socket_accept(listener.accept().release(), attempt.server));
    // The two fragments of the message, 200'000 and 3 bytes, arrive as one run of bytes.
    EXPECT_TRUE(server.receive(200'003) == std::string(200'000, 'x') + "end");
    EXPECT_TRUE(server.send_all("thanks"));
    // The client leaves its block after printing, which closes the connection; the empty result is
    // that end of the stream.
    EXPECT_EQ(server.receive(1), "");
    const test::Outcome outcome = client.wait();
    EXPECT_EQ(outcome.out, "ws_api b'thanks'\n") << outcome.err;
}

TEST(WsSocket, WaitsEndWithTheirTimeOutOrAShutdown) {
    const WsPair pair;
    std::uint8_t byte = 0;
    set_timeout(pair.client, kWsReceiveTimeout, 1'000);
    EXPECT_EQ(error_of(ws_socket_recv(pair.client, {&byte, 1})), EAGAIN);

    // Waits for data that never comes. The shutdown below has to wake it, with 0 as at the end of
    // a stream and not with an error.
    auto blocked = std::async(std::launch::async, [&] { return ws_socket_recv(pair.server, {&byte, 1}); });
    EXPECT_TRUE(pair.server.send_all("last"));
    EXPECT_EQ(ws_socket_shutdown(pair.server), 0);
    EXPECT_EQ(blocked.get(), 0);
    EXPECT_EQ(error_of(ws_socket_send(pair.server, {&byte, 1})), EPIPE);
    // Takes back the limit of one millisecond, with which receive() could give up before the bytes
    // are there. They were sent before the shutdown and must still arrive.
    set_timeout(pair.client, kWsReceiveTimeout, 0);
    EXPECT_EQ(pair.client.receive(4), "last");

    const std::int32_t on = 1;
    EXPECT_EQ(ws_socket_setsockopt(pair.client, kWsNonBlocking, &on, sizeof on), 0);
    EXPECT_EQ(error_of(ws_socket_recv(pair.client, {&byte, 1})), EAGAIN);
    // A time-out is given as a timeval, so an option value of four bytes has the wrong size. The
    // next line uses a number that is no option.
    EXPECT_EQ(error_of(ws_socket_setsockopt(pair.client, kWsSendTimeout, &on, sizeof on)), EINVAL);
    EXPECT_EQ(error_of(ws_socket_setsockopt(pair.client, 1000, &on, sizeof on)), ENOPROTOOPT);
}

TEST(WsSocket, ABrokenConnectionEndsTheStream) {
    const WsPair pair;
    // Cuts the connection below the adapter, so no closing handshake takes place. The client sees
    // an ordinary end of the stream all the same.
    shutdown(ws_socket_get_fd(pair.server), SHUT_RDWR);
    EXPECT_EQ(pair.client.receive(1), "");
    EXPECT_EQ(error_of(ws_socket_send(pair.client, zelt::bytes_of("late"))), EPIPE);
}

TEST(WsSocket, OnlyTheLastReferenceClosesAndSlotsAreLimited) {
    const WsPair pair;
    // The client now has two references, so the close that follows gives up only one and the pair
    // must still work.
    EXPECT_EQ(ws_socket_add_ref(pair.client), 0);
    EXPECT_EQ(ws_socket_close(pair.client), 0);
    EXPECT_TRUE(pair.carries_bytes());

    std::vector<WsHandle> others;
    // The pair holds two slots and this loop takes the other 126, which makes 128; the next socket
    // finds none.
    for (int i = 2; i < 128; ++i)
        ASSERT_GT(others.emplace_back(ws_socket_new({})), 0);
    EXPECT_EQ(error_of(ws_socket_new({})), EMFILE);
    EXPECT_EQ(error_of(ws_socket_send(others.back(), zelt::bytes_of("early"))), ENOTCONN);
    // Copied as a plain number, because pop_back() closes the socket. A freed handle must be
    // refused like those that never existed; 129 is one past the last slot.
    const int freed = others.back();
    others.pop_back();
    for (const int handle : {freed, -1, 0, 129})
        EXPECT_EQ(error_of(ws_socket_get_fd(handle)), EINVAL);
}

TEST(WsSocket, AConnectionThatIsNotMadeSaysWhy) {
    const WsClientOptions direct{.route = {.direct = true}};
    // The listener is gone at the end of the statement, so nobody listens at its port any more.
    const std::uint16_t unused_port = test::ListeningSocket().port;
    EXPECT_EQ(error_of(ws_socket_connect(WsHandle(ws_socket_new(direct)), "127.0.0.1", unused_port, {})), ECONNREFUSED);
    // A line break in the host name is refused outright rather than carried into the request.
    EXPECT_EQ(error_of(ws_socket_connect(WsHandle(ws_socket_new(direct)), "a\r\nb", 80, {})), EINVAL);

    // Silent at first, then a web server that points elsewhere.
    const test::ListeningSocket listener;
    const WsHandle client(ws_socket_new(direct));
    // Only the wait of 20 ms ends here, not the attempt: the later call with the same handle picks
    // it up and gets the outcome. Following the redirect would lead back to this listener, but it
    // counts as a failed handshake.
    EXPECT_EQ(error_of(ws_socket_connect(client, "127.0.0.1", listener.port, {}, 20ms)), EINPROGRESS);
    const zelt::Descriptor connection = listener.accept();
    zelt::write_all(connection.get(), zelt::bytes_of("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                                                     std::to_string(listener.port) + "/\r\n\r\n"));
    EXPECT_EQ(error_of(ws_socket_connect(client, "127.0.0.1", listener.port, {})), EPROTO);

    // A server that takes the connection and never answers has the time-out for the handshakes, however long the
    // caller waits.
    const test::ListeningSocket silent;
    const WsHandle patient(ws_socket_new({.route = {.direct = true}, .timeout = 1s}));
    EXPECT_EQ(error_of(ws_socket_connect(patient, "127.0.0.1", silent.port, {})), ETIMEDOUT);
}

// The library sends its handshake before it hands the connection back, and a peer that has hung up by then must make
// the connection fail, not the client.
TEST(WsSocket, AConnectionResetBeforeTheHandshakeIsNotMade) {
    const WsClientOptions direct{.route = {.direct = true}};
    const test::ListeningSocket listener;
    // How far the client gets before the reset depends on timing, so one round would prove little.
    // For the same reason only failure is expected, not a particular error.
    for (int round = 0; round < 20; ++round) {
        auto reset = std::async(std::launch::async, [&] {
            const zelt::Descriptor connection = listener.accept();
            // With a linger time of zero, closing the descriptor sends a reset instead of an
            // orderly end.
            const linger abrupt{.l_onoff = 1, .l_linger = 0};
            setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
        });
        const WsHandle client(ws_socket_new(direct));
        EXPECT_NE(ws_socket_connect(client, "127.0.0.1", listener.port, {}), 0);
        reset.get();
    }
}

TEST(WsSocket, AcceptGivesUpOnAClientThatIsSilentOrWantsSomethingElse) {
    const test::ListeningSocket listener;
    // Bash opens a TCP connection through /dev/tcp. The cat that follows keeps it open, so that
    // accept has to give up by itself and not because the client left.
    const std::string connect = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(listener.port) + "; ";
    const test::Process silent({"bash", "-c", connect + "cat <&3"});
    EXPECT_EQ(error_of(ws_socket_accept(listener.accept().release(), {.handshake_timeout = 20ms})), ETIMEDOUT);
    // A valid HTTP request, but without the upgrade to a WebSocket.
    const test::Process browser({"bash", "-c", connect + R"(printf 'GET / HTTP/1.1\r\nHost: a\r\n\r\n' >&3; cat <&3)"});
    EXPECT_EQ(error_of(ws_socket_accept(listener.accept().release(), {})), EPROTO);
}

}  // namespace
