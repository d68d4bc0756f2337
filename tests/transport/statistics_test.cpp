/*
 * Follows the transport statistics from the counters of a socket to the rows of a file or to a
 * listener. Starting a recording takes a first sample, and later calls to record add one when the
 * interval is over or when forced. A row holds the difference from the sample before it, while a
 * listener gets both sets of totals. Rows may wait in a cache, so the tests read the file again
 * after each step.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "tests/support/captured_log.h"
#include "tests/transport/connection.h"
#include "transport/socket/tcp_socket.h"

namespace _kiv::transport {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::SizeIs;

// The separator, the line with the process and addresses, and the column names.
constexpr std::size_t kHeadingLines = 3;

class Statistics : public testing::Test {
protected:
    Statistics() { parameters.set_transport_stat_log({.enabled = true}); }

    void send(std::string_view text) {
        socket.send(zelt::bytes_of(text));
        socket.flush();
    }

    // The file is read anew at each call and so shows only rows that were already written out.
    std::vector<std::string> lines() const { return test::lines_of(test::read_file(socket.get_statistics_path())); }

    // The folder comes before the parameters, whose path is made from it.
    test::TempDir folder;
    test::Connection connection;
    KivtSocketUtil socket{connection.near.release()};
    util::KivuStatisticsRecorderDefaultParameters parameters{folder / "stat"};
};

TEST_F(Statistics, TheFileHasAHeadingAndARowForEachSample) {
    parameters.set_channel_number(5);
    // Sent before the recording starts, these three bytes belong to the first row.
    send("abc");
    socket.start_recording(1h, parameters);
    // An hour has not passed, so an unforced call takes no sample and reports the time that is
    // left.
    const auto early = socket.record(false);
    EXPECT_FALSE(early.sampled);
    EXPECT_LT(early.time_left, 1h);
    send("defgh");
    EXPECT_TRUE(socket.record(true).sampled);

    EXPECT_EQ(socket.get_statistics_path(), folder / "stat.transport.tcp5");
    const ConnectionTexts texts = socket.get_connection_texts();
    const std::string time = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9:]{8}\\.[0-9]{6}";
    // The window must not be 0, the round trip may be, and nothing may have been sent again.
    const std::string link = "[1-9][0-9]*, [0-9]+, 0";
    const std::string rate = "[1-9][0-9]*\\.[0-9]{6}";
    // Eight bytes were sent in all, but the second row says 5, the growth since the first. The
    // first row has no sample before it, so its current rate is 0 while its average is not.
    EXPECT_THAT(
        lines(),
        ElementsAre(
            "--",
            "PID " + std::to_string(getpid()) + ", Local " + texts.local_address + ", Foreign " + texts.peer_address,
            "Date_Time, Tx (bytes), Rx (bytes), AcqTx (bytes), AcqRx (bytes), Cwnd (bytes), RTT (usec), "
            "Retrans, TpTx (bps), TpRx (bps), AvgTpTx (bps), AvgTpRx (bps)",
            MatchesRegex(time + ", 3, 0, 3, 0, " + link + ", 0.000000, 0.000000, " + rate + ", 0.000000"),
            MatchesRegex(time + ", 5, 0, 5, 0, " + link + ", " + rate + ", 0.000000, " + rate + ", 0.000000")));
}

TEST_F(Statistics, RowsAreHeldBackUntilTheCacheIsFullOrASampleIsForced) {
    parameters.set_transport_stat_flush_count(3);
    socket.start_recording(0s, parameters);
    // The start puts one row into the cache, and the first two calls fill it to three. The third
    // call finds it full, writes those three and keeps its own row. The fourth adds another, and
    // the forced sample brings all six to the file.
    for (const std::size_t rows : {0u, 0u, 3u, 3u}) {
        EXPECT_TRUE(socket.record(false).sampled);
        EXPECT_THAT(lines(), SizeIs(kHeadingLines + rows));
    }
    socket.record(true);
    EXPECT_THAT(lines(), SizeIs(kHeadingLines + 6));
}

TEST_F(Statistics, NothingIsSampledOrWrittenWhenTheLogIsOff) {
    // There is no path before a recording has started.
    EXPECT_THROW(socket.get_statistics_path(), zelt::_rt::ZeltIllegalStateException);
    parameters.set_transport_stat_log({});
    socket.start_recording(3s, parameters);
    // Even a forced sample is refused when the log is off, though the interval is kept.
    const auto result = socket.record(true);
    EXPECT_FALSE(result.recording || result.sampled);
    EXPECT_GT(result.time_left, 0s);
    EXPECT_EQ(socket.get_interval(), 3s);
    EXPECT_THAT(folder.list(), SizeIs(0));
}

TEST_F(Statistics, AFileThatCannotBeWrittenIsOnlyLogged) {
    const test::CapturedLog log;
    // A directory takes the name the file would have, so it cannot be opened. Sampling goes on all
    // the same.
    folder.make_dir("stat.transport.tcp");
    socket.start_recording(1s, parameters);
    EXPECT_TRUE(socket.record(true).sampled);
    EXPECT_THAT(log.text(), HasSubstr("Creating a logging handler for TCP transport statistics at " + folder.path()));

    // Here a plain file stands where a directory is needed. The setup itself fails, so this time
    // nothing is sampled.
    util::KivuStatisticsRecorderDefaultParameters below_a_file(folder.write("file") + "/in/stat");
    below_a_file.set_transport_stat_log({.enabled = true});
    socket.start_recording(1s, below_a_file);
    EXPECT_FALSE(socket.record(true).sampled);
    EXPECT_THAT(log.text(), HasSubstr("I/O exception occurred in setting up TCP transport statistics recording."));
}

TEST_F(Statistics, TheApplicationsListenerTakesThePlaceOfTheFile) {
    struct Listener : KivtSocketUtilStatisticsListener {
        std::string get_path() const override { return "memory"; }
        bool setup(const util::KivuStatisticsRecorderParameters&, const std::string&) override { return true; }
        void on_statistics(const SampleTime&, const KivtSocketUtilStatistics& current,
                           const KivtSocketUtilStatistics& previous, bool) override {
            sent.emplace_back(previous.get_tx_bytes(), current.get_tx_bytes());
        }
        std::vector<std::pair<std::uint64_t, std::uint64_t>> sent;
    } listener;

    parameters.set_tcp_value(&listener);
    send("a");
    socket.start_recording(1h, parameters);
    send("bc");
    socket.record(true);
    // The listener sees running totals: "a" makes 1 and "bc" makes 3, each paired with the total
    // before it.
    EXPECT_THAT(listener.sent, ElementsAre(testing::Pair(0, 1), testing::Pair(1, 3)));
    EXPECT_EQ(socket.get_statistics_path(), "memory");
    EXPECT_THAT(folder.list(), SizeIs(0));
}

TEST(SocketCounters, DescribeAMissingAddressWithAQuestionMark) {
    const std::string pid = "PID " + std::to_string(getpid());
    // This test has no fixture, whose member of the same name would hide the system call.
    const zelt::Descriptor unconnected(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int pipe_ends[2];
    ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    const zelt::Descriptor reading(pipe_ends[0]), writing(pipe_ends[1]);

    KivtSocketUtilStatistics counters;
    counters.set_socket(unconnected.get());
    // A new socket already has a local address, all zeros, but no peer. A pipe is no socket and
    // has neither.
    EXPECT_THAT(counters.get_description(), MatchesRegex(pid + ", Local [0-9.:]+, Foreign \\?"));
    counters.set_socket(reading.get());
    EXPECT_EQ(counters.get_description(), pid + ", Local ?, Foreign ?");
}

TEST(SocketCounters, CountEverySendCallEvenAnEmptyOne) {
    KivtSocketUtilStatistics counters;
    // One allowance for all three calls, which a count of allowances would give away.
    counters.begin_tx_acquire();
    // The six bytes allowed are used up by sends of 2, 0 and 4, so the summary must show 3 calls,
    // the empty one included.
    counters.end_tx_acquire(6);
    for (const std::uint32_t sent : {2u, 0u, 4u}) {
        counters.begin_tx();
        counters.end_tx(sent);
    }

    testing::internal::CaptureStdout();
    counters.print_summary();
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(", tx 6 bytes/3 times/"));
}

}  // namespace
}  // namespace _kiv::transport
