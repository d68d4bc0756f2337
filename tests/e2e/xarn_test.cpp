/*
 * Tests removal over the xarn transport, which runs over UDP, from large trees and tuning options
 * to loss and dead servers. The fixture sets the transport on both sides; tests that choose it by
 * other options replace the client's. Some tests go through a relay that drops datagrams, by
 * addressing its host with the server's port. Statistics are checked by reading the last row that
 * a run has left in the work directory.
 */
#include <signal.h>

#include "tests/e2e/fixture.h"
#include "tests/engines/xarn/relay.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

class Xarn : public EndToEnd {
protected:
    Xarn() {
        tree.write("a");
        server_options = {"--transport=xarn"};
        client_options = {"--xarn"};
    }

    std::string relayed(const std::string& name) {
        return std::string("alice@") + LossyRelay::kHost + ":" + std::to_string(port()) + ":" + (tree / name);
    }

    /// The values of the last row of the transport statistics.
    Words last_sample() const {
        // `tail` prints the last row without a file name, and `sed` puts each value on a line of
        // its own. "a, b, c" thus becomes three words that can be indexed by column.
        return lines_of(shell("tail -qn1 .kiv.statistics.transport.xarn* | sed 's/, /\\n/g'", work.path()));
    }
};

TEST_F(Xarn, RemovesALargeTreeAndKeepsStatistics) {
    populate("many", 5000);
    const Outcome outcome = kdel({"-R", "--config-option=TransportStatLog yes", at("many")});
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_EQ(outcome.err, "");
    EXPECT_THAT(entries(), SizeIs(5000));
    EXPECT_THAT(tree.list(), ElementsAre("a"));
    EXPECT_THAT(last_sample(), SizeIs(16));
}

TEST_F(Xarn, AsksAndReportsFailures) {
    tree.write("b");
    EXPECT_EQ(kdel({at("missing")}).status, 90);
    // Login by key is turned off, so that the wrong password decides the outcome.
    EXPECT_EQ(kdel({"--config-option=PubkeyAuthentication no", "--password=wrong", at("a")}).status, 72);
    kdel({"-i", at("a"), also("b")}, "no\nyes\n");
    EXPECT_THAT(tree.list(), ElementsAre("a"));
}

TEST_F(Xarn, TheTuningOptionsReachTheEngine) {
    // Counted from 0, so this is the tenth value of a row.
    constexpr std::size_t kMssColumn = 9;
    // Without --xarn, so each case must bring in the transport by its own options.
    client_options = {"--config-option=TransportStatLog yes"};
    const std::string udp = "--udp=" + std::to_string(port());
    const struct {
        Words options;
        const char* mss;
    } cases[] = {
        {{"--xarn-cong=M", "--xarn-mss=900"}, "900"},
        {{"--xarn-cong=A", "--xarn-sndbuf=2KB", "--xarn-rcvbuf=3KB", "--xarn-mss=700"}, "700"},
        {{udp + ":S:1MB:1MB:1200", "--config-option=UdpTransportPaceControl no"}, "1200"},
    };
    for (const auto& [options, mss] : cases) {
        // Each run removes the directory, so it is filled again for the next case.
        populate("some", 300);
        EXPECT_TRUE(succeeded(kdel(options + Words{"-R", at("some")}))) << options[0];
        EXPECT_THAT(tree.list(), ElementsAre("a"));
        EXPECT_EQ(last_sample().at(kMssColumn), mss);
    }
}

// The server's port only names the connection: a user who looks for what went wrong needs the one that was used.
TEST_F(Xarn, AConnectionThatFailsNamesTheUdpPortItWasSentTo) {
    // Bound, so that no one else has it, and silent.
    const zelt::Descriptor unanswered(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // Port 0 lets the system pick a free port, and `getsockname` then reads back which one it was.
    xarn::Address address = address_of("127.0.0.1", 0);
    socklen_t size = address.size();
    or_throw(bind(unanswered.get(), &address.any, size));
    or_throw(getsockname(unanswered.get(), &address.any, &size));
    const std::string udp_port = std::to_string(address.port());

    // Drops --xarn, so that --udp alone decides the transport and the port.
    client_options = {};
    const Outcome outcome = kdel({"--udp=" + udp_port + ":D:D:D:D", "--config-option=TransportTimeout 1", at("a")});
    EXPECT_TRUE(ended(outcome, "EXIT 71 REASON B002"));
    EXPECT_THAT(outcome.out, HasSubstr("Connecting to 127.0.0.1 port " + udp_port + " was failed: given up."));
    EXPECT_TRUE(tree.has("a"));
}

TEST_F(Xarn, RemovesTenThousandFilesThroughLoss) {
    populate("many", 10'000);
    const LossyRelay relay(port(), 0.05);
    EXPECT_TRUE(succeeded(kdel({"-R", relayed("many")})));
    EXPECT_THAT(entries(), SizeIs(10'000));
    EXPECT_THAT(tree.list(), ElementsAre("a"));
    // Without a dropped datagram the run would have proved nothing about loss.
    EXPECT_GT(relay.dropped, 0);
}

TEST_F(Xarn, AServerThatFallsSilentIsATransportFailure) {
    // No loss at first, so that the client gets as far as its question. Loss is then set to 1
    // before the answer is typed, so the "yes" cannot reach the server and the time-out of 3
    // seconds has to end the run.
    LossyRelay relay(port(), 0);
    const auto client = start_kdel({"-i", "--config-option=TransportTimeout 3", relayed("a")});
    ASSERT_TRUE(client->await_output("[yes/no]"));
    relay.loss = 1;
    client->type("yes\n");
    EXPECT_EQ(client->wait().status, 73);
    EXPECT_TRUE(tree.has("a"));
    kill_server();
}

TEST_F(Xarn, ASignalOrAKilledServerEndsARunThatWaits) {
    const auto interrupted = start_kdel({"-i", at("a")});
    ASSERT_TRUE(interrupted->await_output("[yes/no]"));
    interrupted->signal(SIGINT);
    EXPECT_TRUE(ended(interrupted->wait(), "EXIT 99 REASON 9FFD"));

    const auto deserted = start_kdel({"-i", at("a")});
    ASSERT_TRUE(deserted->await_output("[yes/no]"));
    kill_server();
    deserted->type("yes\n");
    // A server lost during a session gives 73, while one that is already gone when a run starts
    // gives 71, as the next line checks.
    EXPECT_EQ(deserted->wait().status, 73);
    EXPECT_TRUE(ended(kdel({at("a")}), "EXIT 71 REASON B002"));
    EXPECT_TRUE(tree.has("a"));
}

}  // namespace
}  // namespace test
