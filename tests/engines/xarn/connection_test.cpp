/*
 * Runs both ends of a connection over a simulated path and checks delivery, closing, segment sizes
 * and the sharing of a link. A test adds flows, sets how much each end sends and whether it reads,
 * lets simulated time pass with run_for() or run_until(), and then looks at byte counts, states
 * and statistics. Changing simulation.path between two runs changes the path under a live
 * connection. The time-outs are in simulated time too, so an idle hour is a normal step.
 */
#include <gmock/gmock.h>

#include "tests/engines/xarn/simulation.h"

namespace xarn {
namespace {

using namespace std::chrono_literals;
using test::Simulation;
using testing::AllOf;
using testing::Gt;
using testing::Le;
using State = Connection::State;

// 100 Mbit/s, which is 12.5 million bytes a second. The tests that depend on it leave the rate of
// their path at its default, so the two must agree.
constexpr double kLinkRate = 100e6 / 8;

// The returned condition keeps a reference to the flow, which must outlive it.
auto both_established(const Simulation::Flow& flow) {
    return [&flow] {
        return flow.client.connection->state() == State::kEstablished &&
               flow.server.connection->state() == State::kEstablished;
    };
}

/// The share of the link that each flow gets for its payload, once things have settled.
std::vector<double> shares_of(const Simulation::Path& path, std::initializer_list<CongestionMode> modes,
                              std::chrono::seconds settling, std::chrono::seconds measuring) {
    Simulation simulation(path);
    std::vector<Simulation::Flow*> flows;
    for (const CongestionMode mode : modes) {
        // The pointers are used after further flows have been added, so add_flow() must not move
        // the earlier ones.
        flows.push_back(&simulation.add_flow({.mode = mode}));
        flows.back()->client.to_send = Simulation::kEndless;
        // Each flow gets a head start of 330 ms over the next, so that they do not begin in step.
        simulation.run_for(330ms);
    }
    simulation.run_for(settling);
    // Holds the byte counts at the start of the measurement until they are replaced by shares. At
    // 12.5 million bytes a second, 100 million bytes in 10 s give 0.8. Only payload is counted, so
    // a full link stays somewhat below 1.
    std::vector<double> shares;
    for (const Simulation::Flow* flow : flows)
        shares.push_back(static_cast<double>(flow->server.received));
    simulation.run_for(measuring);
    for (std::size_t i = 0; i < flows.size(); ++i)
        shares[i] = (static_cast<double>(flows[i]->server.received) - shares[i]) /
                    (path.bytes_per_second * static_cast<double>(measuring.count()));
    return shares;
}

TEST(XarnConnection, EveryByteArrivesOnceAndInOrderOnBadPaths) {
    constexpr std::uint64_t kSize = 400'000;
    unsigned seed = 0;
    for (const double loss : {0.0, 0.01, 0.1, 0.3}) {
        for (const CongestionMode mode : {CongestionMode::kModest, CongestionMode::kFair,
                                          CongestionMode::kFairFastStart, CongestionMode::kAggressive}) {
            SCOPED_TRACE(testing::Message() << "loss " << loss << ", mode " << static_cast<int>(mode));
            // The seed differs in each of the 16 runs. It also turns pacing off in every third
            // one, so both ways of sending meet various losses and modes.
            Simulation simulation({.jitter = 15ms, .loss = loss, .duplication = 0.05}, ++seed);
            auto& [client, server] = simulation.add_flow({.mode = mode, .pacing = seed % 3 != 0});
            client.to_send = server.to_send = kSize;
            // Waits only for the server's bytes to reach the client. Those going the other way may
            // still be under way when the client closes.
            ASSERT_TRUE(simulation.run_until([&client = client] { return client.received == kSize; }));

            // What is still queued when the client closes arrives too.
            client.to_send += kSize / 4;
            // Lets the simulation pass the 100'000 added bytes on without time going by, so that
            // close() finds them queued.
            simulation.run_for(0s);
            client.connection->close();
            ASSERT_TRUE(
                simulation.run_until([&client = client] { return client.connection->state() == State::kEnded; }));
            EXPECT_EQ(client.connection->error(), 0);
            EXPECT_TRUE(server.connection->at_end_of_stream());
            EXPECT_EQ(server.received, client.to_send);
            // Counts each byte once, although the path duplicates packets and lost ones are sent
            // again.
            EXPECT_EQ(server.connection->statistics().received, client.to_send);
            EXPECT_EQ(client.connection->statistics().acknowledged, client.to_send);
        }
    }
}

TEST(XarnConnection, ACleanPathSeesNoRetransmissionAndTrueStatistics) {
    // The queue holds a second's worth of data, so that nothing is dropped and any retransmission
    // would be a needless one.
    Simulation simulation({.delay = 20ms, .queue = 1s});
    Simulation::Flow& flow = simulation.add_flow();
    flow.client.to_send = 3'000'000;
    ASSERT_TRUE(simulation.run_until([&] { return flow.client.connection->released() == flow.client.to_send; }));
    const Statistics statistics = flow.client.connection->statistics();
    EXPECT_EQ(statistics.retransmitted, 0u);
    EXPECT_EQ(statistics.congestion_count, 0u);
    EXPECT_EQ(statistics.mss, 1'456u);
    // In microseconds: 20 ms each way make 40'000, and less than one millisecond more is allowed
    // for the sending itself.
    EXPECT_THAT(statistics.min_rtt, AllOf(Gt(40'000u), Le(41'000u)));
    EXPECT_THAT(static_cast<double>(statistics.max_throughput), AllOf(Gt(0.9 * kLinkRate), Le(kLinkRate)));
}

TEST(XarnConnection, AReaderThatPausesStopsTheSenderAndGetsItGoingAgain) {
    Simulation simulation({});
    Simulation::Flow& flow = simulation.add_flow({.receive_limit = 10'000});
    flow.client.to_send = 100'000;
    flow.server.reads = false;
    // The receiver's window is full for an hour. The sender must neither exceed it by a byte nor
    // give the connection up.
    simulation.run_for(1h);
    EXPECT_EQ(flow.server.connection->statistics().received, 10'000u);

    // The news that there is room is lost.
    simulation.path.loss = 1;
    flow.server.reads = true;
    // Long enough for the news to be sent and lost. The transfer can go on only if the two ends
    // find out about the room in another way, within the 3 s below.
    simulation.run_for(50ms);
    simulation.path.loss = 0;
    EXPECT_TRUE(simulation.run_until([&] { return flow.server.received == 100'000; }, 3s));
}

TEST(XarnConnection, TheSegmentSizeFollowsThePath) {
    Simulation simulation({.largest_segment = 1'200});
    Simulation::Flow& flow = simulation.add_flow();
    const auto size = [&] { return flow.client.connection->statistics().mss; };
    // Nothing is sent in this time, so the connection has to find the size by itself. It must come
    // within 20 bytes of what the path carries.
    simulation.run_for(5s);
    EXPECT_THAT(size(), AllOf(Gt(1'180u), Le(1'200u)));

    // It shrinks without a word, under data that is already cut into segments.
    flow.client.to_send = 2'000'000;
    simulation.run_for(100ms);
    // Data is under way in segments of up to 1'200 bytes, which no longer fit. They have to be cut
    // anew, or the transfer would never finish.
    simulation.path.largest_segment = 532;
    EXPECT_TRUE(simulation.run_until([&] { return flow.server.received == flow.client.to_send; }, 25s));
    EXPECT_LE(size(), 532u);

    simulation.path.largest_segment = 9'000;
    // The path would now carry 9'000 bytes, but the size goes up to 1'456 and no further.
    EXPECT_TRUE(simulation.run_until([&] { return size() == 1'456; }, 1min));
}

TEST(XarnConnection, AGivenSegmentSizeIsKeptUnlessThePathRefusesIt) {
    for (const std::uint32_t given : {100u, 1'000u, 9'000u}) {
        Simulation simulation({});
        Simulation::Flow& flow = simulation.add_flow({.segment_size = given});
        flow.client.to_send = 200'000;
        EXPECT_TRUE(simulation.run_until([&] { return flow.server.received == 200'000; }, 20s)) << given;
        // Compares two truths: the given size is in use exactly if it is at most 1'456. So 100 and
        // 1'000 stay, while 9'000 gives way and the data arrives nevertheless.
        EXPECT_EQ(flow.client.connection->statistics().mss == given, given <= 1'456) << given;
    }
}

TEST(XarnConnection, OnlyPayloadIsProgress) {
    Simulation simulation({});
    Simulation::Flow& flow = simulation.add_flow();
    const Connection& client = *flow.client.connection;
    flow.client.to_send = 30;
    flow.server.to_send = 12;
    simulation.run_for(1h);
    EXPECT_EQ(client.state(), State::kEstablished);
    // 30 bytes sent and 12 received. Whatever kept the connection alive during the hour is not
    // counted.
    EXPECT_EQ(client.statistics().progress, 42u);

    // The 1'000 bytes are sent in vain from here on. Without an answer the connection must end in
    // time, and the attempts must not count as progress.
    simulation.path.loss = 1;
    flow.client.to_send += 1'000;
    ASSERT_TRUE(simulation.run_until([&] { return client.state() == State::kEnded; }, 1h));
    EXPECT_EQ(client.error(), ETIMEDOUT);
    EXPECT_EQ(client.statistics().progress, 42u);
}

TEST(XarnConnection, PacketsThatDoNotFitChangeNothing) {
    Simulation simulation({});
    Simulation::Flow& flow = simulation.add_flow({.receive_limit = 50'000});
    const Connection& server = *flow.server.connection;
    zelt::Bytes datagram;
    // Injected before the simulation has run, while the server still waits for its client. A
    // confirmation with the wrong token must not establish the connection.
    write_packet(datagram, {PacketType::kConfirm, 1, 0x1235}, Feedback{});
    simulation.inject(flow.server, datagram);
    EXPECT_EQ(server.state(), State::kAccepting) << "a guessed token";

    flow.client.to_send = flow.server.to_send = 5'000;
    simulation.run_for(1s);
    // Taken after 5'000 bytes have gone each way, which the numbers of the strays refer to: a
    // close at 4'000 lies before data already received, and an acknowledgement of 5'001 is one
    // byte more than was sent. The window of 50'000 ends far below 900'000.
    const std::uint64_t packets = server.statistics().packets_received;
    const std::pair<Header, std::size_t> strays[] = {
        {{PacketType::kReset, 2, 0}, 0},        // Of another session.
        {{PacketType::kData, 1, 900'000}, 10},  // Beyond the window.
        {{PacketType::kClose, 1, 4'000}, 0},    // Before what has arrived.
        {{PacketType::kAck, 1, 5'001}, 8},      // For what was never sent.
        {{PacketType::kAccept, 1, 7}, 0},
    };
    for (const auto& [header, payload_size] : strays) {
        write_packet(datagram, header, payload_size);
        simulation.inject(flow.server, datagram);
    }
    EXPECT_EQ(server.statistics().packets_received, packets);
    // Shows that the strays left no trace in the state either: both streams go on to their end.
    flow.client.to_send = flow.server.to_send = 999'999;
    EXPECT_TRUE(
        simulation.run_until([&] { return flow.client.received == 999'999 && flow.server.received == 999'999; }));
}

TEST(XarnConnection, ClosingEndsAlsoWhenBothCloseOrThePeerIsGone) {
    for (const bool peer_is_gone : {false, true}) {
        Simulation simulation({});
        Simulation::Flow& flow = simulation.add_flow({.receive_limit = 1'000});
        // The window takes 1'000 bytes and nobody reads, so most of the 50'000 can never be
        // delivered. Closing has to end in spite of that, without an error if the peer is there.
        flow.client.to_send = flow.server.to_send = 50'000;
        flow.client.reads = flow.server.reads = false;
        ASSERT_TRUE(simulation.run_until(both_established(flow)));
        // The flag becomes a loss of 1 or 0: all packets vanish, or none.
        simulation.path.loss = peer_is_gone;
        flow.client.connection->close();
        flow.server.connection->close();
        simulation.run_for(1min);
        for (const Simulation::End* end : {&flow.client, &flow.server}) {
            EXPECT_EQ(end->connection->state(), State::kEnded);
            EXPECT_EQ(end->connection->error(), peer_is_gone ? ETIMEDOUT : 0);
        }
    }
}

TEST(XarnCongestion, AggressiveFillsALossyLongPathWhereFairDoesNot) {
    const Simulation::Path path{.delay = 50ms, .tick = 1ms, .loss = 0.01};
    // Measured right after the head start, without time to settle, so the mode must also get up to
    // speed quickly. Fair gets two seconds more and still stays below a tenth.
    EXPECT_GT(shares_of(path, {CongestionMode::kAggressive}, 0s, 10s)[0], 0.8);
    EXPECT_LT(shares_of(path, {CongestionMode::kFair}, 2s, 10s)[0], 0.1);
}

TEST(XarnCongestion, TwoFairFlowsShareTheLink) {
    for (const double loss : {0.0, 0.01}) {
        const auto shares = shares_of({.delay = 50ms, .tick = 1ms, .loss = loss},
                                      {CongestionMode::kFair, CongestionMode::kFair}, 10s, 12s);
        EXPECT_LT(std::ranges::max(shares), 2 * std::ranges::min(shares)) << loss;
        // With a loss of 1% the losses hold both flows back, not the link, so only a small sum can
        // be asked for.
        EXPECT_GT(shares[0] + shares[1], loss == 0 ? 0.9 : 0.02);
    }
}

TEST(XarnCongestion, ModestFillsAnIdleLinkAndGivesWayToFair) {
    const Simulation::Path path{.bytes_per_second = 10e6 / 8};
    EXPECT_GT(shares_of(path, {CongestionMode::kModest}, 2s, 5s)[0], 0.9);
    // Modest starts first and has the link to itself for 330 ms, and must still give it up to less
    // than a fifth of what Fair gets.
    const auto shares = shares_of(path, {CongestionMode::kModest, CongestionMode::kFair}, 2s, 10s);
    EXPECT_LT(shares[0], shares[1] / 5);
}

TEST(XarnCongestion, AFastStartSavesRoundTrips) {
    const auto time_for = [](CongestionMode mode) {
        Simulation simulation({.delay = 50ms});
        Simulation::Flow& flow = simulation.add_flow({.mode = mode});
        // Gets the handshake out of the way, so that only the transfer is timed.
        simulation.run_for(1s);
        const Time start = simulation.now();
        flow.client.to_send = 1'000'000;
        simulation.run_until([&] { return flow.server.received == 1'000'000; });
        return simulation.now() - start;
    };
    // A round trip takes at least 100 ms, so the fast start has to save about two and a half of
    // them.
    EXPECT_LT(time_for(CongestionMode::kFairFastStart) + 250ms, time_for(CongestionMode::kFair));
}

TEST(XarnCongestion, PacingSparesAShallowQueue) {
    for (const bool pacing : {true, false}) {
        // At 12.5 million bytes a second, 3 ms of queue are 37'500 bytes, far fewer than the
        // 200'000 to be sent. A burst overflows it.
        Simulation simulation({.delay = 50ms, .queue = 3ms});
        Simulation::Flow& flow = simulation.add_flow({.mode = CongestionMode::kFairFastStart, .pacing = pacing});
        simulation.run_for(1s);
        flow.client.to_send = 200'000;
        ASSERT_TRUE(simulation.run_until([&] { return flow.server.received == 200'000; }));
        // Checks both sides: no drop with pacing, and at least one without, which shows that the
        // queue is shallow enough for the test to mean something.
        EXPECT_EQ(simulation.dropped_by_queue == 0, pacing);
    }
}

}  // namespace
}  // namespace xarn
