#include <sched.h>
#include <sys/wait.h>

#include <csignal>
#include <future>

#include <gmock/gmock.h>

#include "tests/engines/xarn/loopback.h"
#include "tests/engines/xarn/relay.h"
#include "tests/engines/xarn/simulation.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"

namespace xarn {
namespace {

using namespace std::chrono_literals;
using test::address_of;
using test::XarnHandle;
using test::XarnServer;

constexpr timeval kShortWait{0, 20'000};

/// The error number of a call that has failed, and else 0.
int error_of(ssize_t result) {
    return result == -1 ? errno : 0;
}

bool send_stream(int handle, std::uint64_t size) {
    for (std::uint64_t sent = 0; sent < size;) {
        const zelt::ByteView bytes = test::stream_bytes(sent, size - sent);
        const ssize_t count = xarn_socket_send(handle, bytes.data(), bytes.size(), 0);
        if (count <= 0)
            return false;
        sent += static_cast<std::uint64_t>(count);
    }
    return true;
}

/// How much arrives before the end of the stream, or before `limit`; -1 for an error or a wrong byte.
std::int64_t receive_stream(int handle, std::uint64_t limit = kMaxOffset) {
    std::array<std::uint8_t, 50'000> buffer;
    for (std::uint64_t received = 0;;) {
        const ssize_t count = xarn_socket_recv(handle, buffer.data(), std::min(buffer.size(), limit - received), 0);
        if (count == 0)
            return static_cast<std::int64_t>(received);
        if (count < 0 || !test::is_stream(received, {buffer.data(), static_cast<std::size_t>(count)}))
            return -1;
        received += static_cast<std::uint64_t>(count);
    }
}

Address name_of(int handle, int (*query)(int, sockaddr*, socklen_t*)) {
    Address address;
    socklen_t size = sizeof address;
    test::or_throw(query(handle, &address.any, &size));
    return address;
}

Statistics statistics_of(int handle) {
    Statistics statistics;
    socklen_t size = sizeof statistics;
    test::or_throw(xarn_socket_getsockopt(handle, 0, kStatistics, &statistics, &size));
    return statistics;
}

/// A UDP port that takes datagrams and answers none.
struct DeafPort {
    DeafPort() {
        socklen_t size = address.size();
        test::or_throw(bind(udp.get(), &address.any, size));
        test::or_throw(getsockname(udp.get(), &address.any, &size));
    }

    zelt::Descriptor udp{socket(AF_INET, SOCK_DGRAM, 0)};
    Address address = address_of("127.0.0.1", 0);
};

bool has_ipv6() {
    const zelt::Descriptor udp(socket(AF_INET6, SOCK_DGRAM, 0));
    const Address loopback = address_of("::1", 0);
    return bind(udp.get(), &loopback.any, loopback.size()) == 0;
}

class XarnAddresses : public testing::TestWithParam<std::array<const char*, 3>> {};

TEST_P(XarnAddresses, CarryStreamsBothWays) {
    constexpr std::int64_t kSize = 5'000'000;
    const auto [bound, called, local] = GetParam();
    if (address_of(bound, 0).is_v6() && !has_ipv6())
        GTEST_SKIP() << "This host has no IPv6.";
    const XarnServer server(bound);
    XarnHandle client = server.connect(called);
    const XarnHandle accepted = server.accept();

    EXPECT_EQ(name_of(client, xarn_socket_get_peer_addr), address_of(called, XarnServer::kLogicalPort));
    EXPECT_EQ(name_of(accepted, xarn_socket_get_local_addr), address_of(local, XarnServer::kLogicalPort));
    EXPECT_EQ(name_of(accepted, xarn_socket_get_peer_addr).port(), name_of(client, xarn_socket_get_local_addr).port());
    std::uint16_t port = 0;
    EXPECT_EQ(xarn_socket_get_local_port(client, &port), 0);
    EXPECT_EQ(port, server.udp_port);

    auto serving = std::async(std::launch::async, [&] { return send_stream(accepted, kSize); });
    EXPECT_TRUE(send_stream(client, kSize));
    EXPECT_EQ(receive_stream(client, kSize), kSize);
    EXPECT_TRUE(serving.get());
    EXPECT_TRUE(test::eventually([&] { return statistics_of(client).mss == kMaxSegmentSize; }));
    EXPECT_EQ(client.close(), 0);
    EXPECT_EQ(receive_stream(accepted), kSize);
}

// A wildcard listener must answer from the address that was called.
INSTANTIATE_TEST_SUITE_P(, XarnAddresses,
                         testing::Values(std::array{"0.0.0.0", "127.0.0.9", "127.0.0.9"},
                                         std::array{"::1", "::1", "::1"},
                                         std::array{"::", "127.0.0.9", "::ffff:127.0.0.9"}));

TEST(XarnSocket, ConnectionsOfOneInstanceStayApartAndStraysAreDropped) {
    const XarnServer server;
    const DeafPort stranger;
    const Address target = address_of("127.0.0.1", server.udp_port);
    zelt::Bytes datagram;
    // More handshakes than the server keeps, none of which is finished.
    for (std::uint32_t session = 0; session < 900; ++session) {
        write_packet(datagram, {session % 3 ? PacketType::kConnect : PacketType::kData, session, 884},
                     session % 3 == 0);
        sendto(stranger.udp.get(), datagram.data(), datagram.size(), 0, &target.any, target.size());
    }

    std::vector<XarnHandle> clients;
    for (std::uint64_t i = 1; i <= 20; ++i) {
        ASSERT_TRUE(send_stream(clients.emplace_back(server.connect()), i * 10'000));
        xarn_socket_shutdown(clients.back());
    }
    std::set<std::int64_t> sizes;
    for (std::size_t i = 0; i < clients.size(); ++i)
        sizes.insert(receive_stream(server.accept()));
    EXPECT_THAT(sizes, testing::AllOf(testing::SizeIs(20), testing::Contains(10'000), testing::Contains(200'000)));
    server.listener.set(kReceiveTimeout, kShortWait);
    EXPECT_EQ(error_of(xarn_socket_accept(server.listener)), EAGAIN);
}

TEST(XarnSocket, BuffersBoundWhatASenderCanQueue) {
    const XarnServer server;
    server.listener.set(kReceiveBuffer, std::int64_t{30'000});
    XarnHandle client = server.connect();
    const XarnHandle accepted = server.accept();
    client.set(kSendBuffer, std::int64_t{20'000});
    ASSERT_TRUE(send_stream(client, 50'000));
    client.set(kSendTimeout, kShortWait);
    EXPECT_EQ(error_of(xarn_socket_send(client, "x", 1, 0)), EAGAIN);

    auto closing = std::async(std::launch::async, [&] { return client.close(); });
    EXPECT_EQ(receive_stream(accepted), 50'000);
    EXPECT_EQ(closing.get(), 0);
    EXPECT_TRUE(test::eventually([&] { return error_of(xarn_socket_send(accepted, "x", 1, 0)) == EPIPE; }));
    char byte = 0;
    EXPECT_EQ(xarn_socket_recv(accepted, &byte, 1, 0), 0);
}

TEST(XarnSocket, WaitsEndWithTheirTimeOutOrAShutdown) {
    const XarnServer server;
    const XarnHandle client = server.connect();
    const XarnHandle accepted = server.accept();
    char byte = 0;
    EXPECT_EQ(error_of(xarn_socket_recv(client, &byte, 1, MSG_DONTWAIT)), EAGAIN);
    accepted.set(kReceiveTimeout, kShortWait);
    EXPECT_EQ(error_of(xarn_socket_recv(accepted, &byte, 1, 0)), EAGAIN);

    auto receiving = std::async(std::launch::async, [&] { return receive_stream(client); });
    auto accepting = std::async(std::launch::async, [&] { return error_of(xarn_socket_accept(server.listener)); });
    xarn_socket_shutdown(client);
    xarn_socket_shutdown(server.listener);
    EXPECT_EQ(receiving.get(), 0);
    EXPECT_EQ(accepting.get(), EINVAL);
    EXPECT_EQ(error_of(xarn_socket_send(client, "x", 1, 0)), EPIPE);
}

TEST(XarnSocket, ConnectTellsARefusalFromSilence) {
    XarnServer server;
    EXPECT_EQ(error_of(server.new_client().connect(address_of("127.0.0.1", 885))), ECONNREFUSED);
    const XarnHandle never_accepted = server.connect();
    server.listener.close();
    EXPECT_LE(receive_stream(never_accepted), 0);

    DeafPort deaf;
    const XarnHandle client(deaf.address, InstanceMode::kClient);
    client.set(kSendTimeout, kShortWait);
    EXPECT_EQ(error_of(client.connect(deaf.address)), EINPROGRESS);
    EXPECT_EQ(error_of(client.connect(deaf.address)), EALREADY);
    deaf.udp.reset();
    client.set(kSendTimeout, timeval{});
    EXPECT_EQ(error_of(client.connect(deaf.address)), ECONNREFUSED);
}

// The peer repeats what it sent, since it hears nothing of ours, and is given no longer than a send would wait.
TEST(XarnSocket, ACloseOnAOneWayPathEndsWithTheSendTimeOut) {
    const XarnServer server;
    test::LossyRelay relay(server.udp_port, 0);
    XarnHandle client = server.connect(test::LossyRelay::kHost);
    const XarnHandle accepted = server.accept();
    relay.one_way = true;
    char byte = 'x';
    ASSERT_EQ(xarn_socket_send(accepted, &byte, 1, 0), 1);
    ASSERT_EQ(xarn_socket_recv(client, &byte, 1, 0), 1);
    ASSERT_EQ(xarn_socket_send(client, &byte, 1, 0), 1);

    constexpr timeval kPatience{0, 300'000};
    client.set(kSendTimeout, kPatience);
    accepted.set(kSendTimeout, kPatience);
    auto closing = std::async(std::launch::async, [&] { return error_of(client.close()); });
    // Far less than the thirty seconds that the connection itself gives a peer that takes nothing.
    ASSERT_EQ(closing.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(closing.get(), ETIMEDOUT);
}

TEST(XarnSocket, BadArgumentsAreRefused) {
    const XarnServer server;
    XarnHandle socket = server.new_client();
    EXPECT_EQ(error_of(socket.set(kCongestionMode, std::int32_t{4})), EINVAL);
    EXPECT_EQ(error_of(socket.set(kSegmentSize, std::int32_t{0})), EINVAL);
    EXPECT_EQ(error_of(socket.set(kSendBuffer, std::int64_t{-1})), EINVAL);
    EXPECT_EQ(error_of(socket.set(kReceiveBuffer, std::int32_t{1})), EINVAL);
    EXPECT_EQ(error_of(socket.set(1'006, 1)), ENOPROTOOPT);
    EXPECT_EQ(error_of(xarn_socket_send(socket, "x", 1, 0)), ENOTCONN);
    Address address;
    socklen_t size = sizeof address;
    EXPECT_EQ(error_of(xarn_socket_get_peer_addr(socket, &address.any, &size)), ENOTSOCK);
    EXPECT_EQ(error_of(xarn_socket_getsockopt(socket, 0, kStatistics, &address, &size)), EINVAL);

    const XarnHandle rival(address_of("127.0.0.1", server.udp_port), InstanceMode::kServer);
    EXPECT_EQ(error_of(xarn_socket_listen(rival, XarnServer::kLogicalPort)), EADDRINUSE);

    const int closed = socket;
    socket.close();
    for (const int handle : {0, -1, 65'536, closed})
        EXPECT_EQ(error_of(xarn_socket_add_ref(handle)), EINVAL) << handle;
}

TEST(XarnSocket, AnInstanceIsSharedAndCanBePinned) {
    const DeafPort deaf;
    Instance* const instance = xarn_instance_new(&deaf.address.any, InstanceMode::kClient, 0);
    EXPECT_EQ(xarn_instance_new(&deaf.address.any, InstanceMode::kClient, 0), instance);
    EXPECT_EQ(xarn_instance_new(&deaf.address.any, InstanceMode::kServer, 0), nullptr);
    EXPECT_EQ(errno, EADDRINUSE);

    int processor = 0;
    xarn_instance_get_cpu_affinity(instance, &processor);
    EXPECT_EQ(processor, -1);
    EXPECT_EQ(xarn_instance_set_cpu_affinity(instance, 1'024), -1);
    const int usable = sched_getcpu();
    EXPECT_EQ(xarn_instance_set_cpu_affinity(instance, usable), 0);
    xarn_instance_get_cpu_affinity(instance, &processor);
    EXPECT_EQ(processor, usable);
}

TEST(XarnSocket, TheVerboseLogFollowsAConnection) {
    const test::CapturedLog log;
    const XarnServer server;
    xarn_set_verbose_log(1);
    server.connect();
    EXPECT_TRUE(test::eventually([&] { return log.text().find(" ended (errno=0") != std::string::npos; }));
    xarn_set_verbose_log(0);
}

/// Runs `body` in a forked process, and tells whether it has succeeded.
template <class Body>
std::future<bool> in_child(Body body) {
    const pid_t child = test::or_throw(fork());
    if (child == 0)
        _exit(body() ? 0 : 1);
    return std::async(std::launch::async, [child] {
        int status = -1;
        return waitpid(child, &status, 0) == child && status == 0;
    });
}

TEST(XarnFork, ASocketStaysOpenUntilBothProcessesHaveClosedIt) {
    const XarnServer server;
    const XarnHandle client = server.connect();
    XarnHandle accepted = server.accept();
    ASSERT_EQ(xarn_socket_add_ref(accepted), 0);
    auto child = in_child([&] {
        return receive_stream(accepted, 700'000) == 700'000 && send_stream(accepted, 900'000) && accepted.close() == 0;
    });
    EXPECT_EQ(accepted.close(), 0);
    EXPECT_TRUE(send_stream(client, 700'000));
    EXPECT_EQ(receive_stream(client), 900'000);
    EXPECT_TRUE(child.get());
}

TEST(XarnFork, AHandleWorksInAProcessThatWasForkedBeforeIt) {
    const XarnServer server;
    auto child = in_child([&] { return send_stream(server.accept(), 1'000); });
    EXPECT_EQ(receive_stream(server.connect()), 1'000);
    EXPECT_TRUE(child.get());
}

TEST(XarnFork, ASocketIsClosedWhenItsAdopterDies) {
    const XarnServer server;
    const XarnHandle client = server.connect();
    const int accepted = server.accept().release();
    auto child =
        in_child([&] { return xarn_socket_adopt(accepted) == 0 && send_stream(accepted, 5) && raise(SIGKILL); });
    EXPECT_EQ(receive_stream(client), 5);
    EXPECT_TRUE(test::eventually([&] { return xarn_socket_shutdown(accepted) == -1; }));
}

}  // namespace
}  // namespace xarn
