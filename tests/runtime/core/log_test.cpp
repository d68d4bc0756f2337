/*
 * Checks the log from a single line up to files shared by several processes. Tests that change the
 * process's log, its limits, its folder or its time zone do so in a child process and judge it by
 * its exit status, its output and the files it leaves. The later tests write through log file
 * objects and handlers, where two objects on one path play the part of two processes. Rotation is
 * decided when a line is written, so the order of the writes determines which file each line ends
 * in.
 */
#include "runtime/core/std/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>

#include "runtime/core/descriptor.h"
#include "runtime/core/std/log_files/host_record.h"
#include "runtime/core/std/log_files/line_buffer.h"
#include "runtime/core/std/log_files/log_period.h"
#include "runtime/core/std/log_files/output.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/process.h"

namespace zelt::_std {
namespace {

using test::lines_of;
using testing::ElementsAre;
using testing::EndsWith;
using testing::MatchesRegex;
using testing::SizeIs;

// MatchesRegex compares the whole line, so whatever follows the stamp must be spelled out by each
// test.
const std::string kStamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9a-f]{16}:";

// Runs the work in a child and drops its result, so the status is 0 unless the work itself ends
// the process otherwise. Settings changed there do not reach the other tests.
template <class Work>
test::Outcome in_child(Work work) {
    return test::Process([&] { return work(), 0; }).wait();
}

TEST(Log, FileLinesAreDatedAndDebugLinesSayWhere) {
    const test::CapturedLog log(LogLevel::kDebug);
    zelt_log_trace("src", "hidden");
    zelt_log_debug("src", "detail %d", 1);
    zelt_log_warn("src", "notice");
    // Switching the writers changes the form of later lines only: the tag with the level appears
    // on the last line and not on the two before it.
    zelt_log_set_writers(&kTaggedFileWriters);
    zelt_log_alert("src", "tagged");

    EXPECT_THAT(lines_of(log.text()),
                ElementsAre(MatchesRegex(kStamp + " src:L[0-9]+:detail 1"), MatchesRegex(kStamp + " notice"),
                            MatchesRegex(kStamp + "E:ALERT : tagged")));
}

TEST(Log, ALongLineIsCutAndStillEndsItsLine) {
    const test::CapturedLog log;
    zelt_log_info("src", "%s", std::string(3000, 'x').c_str());
    zelt_log_info("src", "next");

    const auto lines = lines_of(log.text());
    // The limit includes the line's end, which lines_of takes away, hence one character less. The
    // next line starting with its own stamp shows that the cut line was ended.
    ASSERT_THAT(lines, ElementsAre(SizeIs(LineBuffer::kMaxFileLine - 1), MatchesRegex(kStamp + " next")));
    EXPECT_THAT(lines[0], MatchesRegex(kStamp + " x+"));
}

TEST(Log, ALineThatIsNotWrittenCostsNothing) {
    const test::CapturedLog log(LogLevel::kEmerg);
    int evaluated = 0;
    // The level is tested before the arguments are evaluated, so the increment does not happen.
    // Arguments with side effects must not be relied on in log calls.
    zelt_log_error("src", "%d", ++evaluated);
    zelt_ilog_debug("src", "%d", ++evaluated);
    zelt_log_always("src", "regardless");

    EXPECT_EQ(evaluated, 0);
    EXPECT_THAT(lines_of(log.text()), ElementsAre(EndsWith(": regardless")));
}

TEST(Log, GoesToTheConsoleUntilAFileCanBeOpened) {
    const auto outcome = in_child([] {
        zelt_log_set_file("/no/such/folder/log");
        zelt_log_info("src", "plain");
        zelt_log_direct_warn("direct");
        zelt_ilog_disable();
        zelt_ilog_warn("src", "disabled");
        // Muting affects standard output only. The file name set next sends lines to standard
        // error, where they are dated like those of a file.
        zelt_log_mute_stdout();
        zelt_log_info("src", "muted");
        zelt_log_set_file("!");
        zelt_log_info("src", "dated");
    });
    EXPECT_EQ(outcome.out, "plain\nE:WARN :direct\n");
    EXPECT_THAT(outcome.err, MatchesRegex(kStamp + " dated\n"));
}

TEST(Log, AChildCanLogWhateverOtherThreadsWereDoing) {
    const test::CapturedLog log;
    // After a fork only the calling thread exists in the child. A log lock held by this thread at
    // that moment would never be released there, and the child would hang. Several rounds raise
    // the chance of hitting such a moment.
    const std::jthread busy([](const std::stop_token& stop) {
        while (!stop.stop_requested())
            zelt_log_info("src", "parent");
    });
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(in_child([] { zelt_log_info("src", "child"); }).status, 0);
}

TEST(Log, ItsStateCanBeTakenOverByAnotherProcess) {
    const test::CapturedLog log(LogLevel::kWarn);
    const Bytes state = ZELTLogExportViaIPC();
    const auto outcome = in_child([&] {
        // As after an exec: the descriptor is open, and no object owns it.
        const int descriptor = HostRecordReader(ByteView(state).subspan(9)).take<std::int32_t>();
        // The duplicate keeps the open file alive while the log lets go of it. Afterwards dup2
        // puts it back under the number that the exported state names.
        const int kept = dup(descriptor);
        zelt_log_set_file(nullptr);
        // Set to the most talkative level, so that only the imported level can be what hides the
        // info line below.
        zelt_log_set_level(LogLevel::kTrace);
        dup2(kept, descriptor);

        // A state that is one byte short is refused with a message on the console, and the
        // complete one can still be imported after it.
        ZELTLogImportViaIPC(ByteView(state).first(state.size() - 1));
        ZELTLogImportViaIPC(state);
        zelt_log_info("src", "hidden");
        zelt_log_warn("src", "imported");
    });
    EXPECT_EQ(outcome.out, "ZELTLogImportViaIPC : ERROR06\n");
    EXPECT_THAT(lines_of(log.text()), ElementsAre(EndsWith(": imported")));
}

// Each stage is asked, too, whether it takes lines: the side that keeps no result file makes none for it.
TEST(ResultFile, DropsThenWritesThenPrints) {
    const test::TempDir dir;
    test::Process child([&] {
        // Each stage has its own bit in the exit status: 1 if lines are taken before the opening,
        // 2 if they are not taken after it, 4 if they are not taken after the closing.
        int wrong = zelt_output_takes_lines(nullptr) ? 1 : 0;
        zelt_output_write(nullptr, "dropped");
        if (chdir(dir.path().c_str()) != 0)
            return 64;
        zelt_output_open("", true, "copy");
        wrong |= zelt_output_takes_lines(nullptr) ? 0 : 2;
        // Result lines, unlike log lines, are not cut, however long they are.
        for (const std::size_t size : {2047, 2048, 70000})
            zelt_output_write(nullptr, "%s", std::string(size, 'x').c_str());
        // The lines from before and after this second opening are all found in .kiv.out, so
        // opening the result again under the upper-case name keeps what was written.
        zelt_output_open(".KIV.OUT", true, "copy");
        zelt_output_write(nullptr, "EXIT %u", 0);
        zelt_output_close();
        wrong |= zelt_output_takes_lines(nullptr) ? 0 : 4;
        zelt_output_write(nullptr, "printed");
        return wrong;
    });
    const auto outcome = child.wait();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "printed\n");
    EXPECT_THAT(lines_of(dir.read(".kiv.out")), ElementsAre(SizeIs(2047), SizeIs(2048), SizeIs(70000), "EXIT 0"));
    EXPECT_EQ(dir.read("copy"), dir.read(".kiv.out"));
}

// Two commands of one process may each open the result file while the other writes to it.
TEST(ResultFile, KeepsEveryLineThatIsWrittenWhileItIsOpenedAgain) {
    const test::TempDir dir;
    constexpr int kLines = 2000;
    test::Process child([&] {
        const int status = chdir(dir.path().c_str());
        zelt_output_open("first", true);
        std::thread writer([] {
            for (int line = 0; line < kLines; ++line)
                zelt_output_write(nullptr, "%d", line);
        });
        // Each line has to end up in one of the two files, whichever is open at the time. A switch
        // that emptied a file, or closed it during a write, would make the sum smaller than 2000.
        for (int round = 0; round < 200; ++round)
            zelt_output_open(round % 2 ? "first" : "second", false);
        // The writer must be done before the file is closed, since later lines would be printed
        // and be missing from both files.
        writer.join();
        zelt_output_close();
        return status;
    });
    EXPECT_EQ(child.wait().status, 0);
    EXPECT_EQ(lines_of(dir.read("first")).size() + lines_of(dir.read("second")).size(), std::size_t{kLines});
}

// A record under a limit on file sizes: a write of several lines keeps those that fit whole, and takes no more after;
// a record that is to be written anew keeps the old one until its first lines fit, behind it or in its room.
TEST(RecordFile, KeepsWholeLinesOnlyAndTheOldRecordUntilTheNewOneFits) {
    // Room is the largest size the file may reach. With 16 bytes, the first two lines take 6 + 7 =
    // 13 and the third would need 19, so it is left out whole. An old record of 11 bytes and a new
    // one of 11 do not fit behind each other in 16, but the new one fits in the place of the old.
    // With 21 bytes, 11 + 10 just fits behind.
    const struct {
        const char* old;
        bool anew;
        std::string_view lines;
        rlim_t room;
        const char* kept;
    } cases[] = {
        {"", false, "first\nsecond\nthird\n", 16, "first\nsecond\n"},
        {"", false, "first\nsecond\n", 3, ""},
        {"old record\n", false, "more\n", 14, "old record\n"},
        {"old record\n", true, "new record\n", 10, "old record\n"},
        // No room behind the old lines, but enough in theirs.
        {"old record\n", true, "new record\n", 16, "new record\n"},
        {"old record\n", true, "new\nlines\n", 21, "new\nlines\n"},
        // Room for one of the first two lines, wherever they go.
        {"old\n", true, "new\nlines\n", 9, "old\n"},
    };
    for (const auto& each : cases) {
        const test::TempDir dir;
        const std::string path = dir.write("record", each.old);
        const bool fits = std::string_view(each.kept).ends_with(each.lines);
        const test::Outcome outcome = in_child([&] {
            // By default this signal ends a process that writes past the limit. Ignored, it lets
            // the write fail with an error that the log file can handle.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{each.room, each.room};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Asking for a new record must not empty the file on opening, or the old record would
            // be lost when the new one finds no room.
            const auto record = zelt_logfile_new(path, {.truncate = each.anew, .record = true});
            if (!record || zelt_logfile_write(*record, each.lines) != fits)
                _exit(1);
            // One byte would still fit in some cases, such as 13 of 16, but after a failed write
            // the record must stay as it is.
            if (!fits && zelt_logfile_write(*record, "\n"))
                _exit(2);
        });
        EXPECT_EQ(outcome.status, 0) << each.lines;
        EXPECT_EQ(dir.read("record"), each.kept) << each.lines;
    }
}

TEST(OutputHandler, SurvivesExportAndLocksAgainstOthers) {
    const test::TempDir dir;
    // A deferred handler creates its file late: neither the export nor the refused import has made
    // one.
    auto exporter = zelt_log_handler_new((dir / "csv").c_str(), nullptr, {.deferred = true});
    const Bytes record = ZELTLogHandlerExportViaIPC(*exporter);
    EXPECT_EQ(record.size(), 3 + 79 + (dir / "csv").size());
    EXPECT_FALSE(ZELTLogHandlerImportViaIPC(ByteView(record).first(20)));
    EXPECT_FALSE(dir.has("csv"));

    const auto importer = ZELTLogHandlerImportViaIPC(record);
    zelt_log_handler_write(importer.get(), "a");
    zelt_log_handler_write(exporter.get(), "b");
    // Two lines of one character and a line end each. Both handlers add to the same file and
    // neither overwrites the other.
    EXPECT_EQ(zelt_log_handler_size(importer.get()), 4);
    EXPECT_TRUE(zelt_log_handler_trylock(importer.get()));
    // Both handlers live in one process, so the lock must belong to the handler's open file and
    // not to the process.
    EXPECT_FALSE(zelt_log_handler_trylock(exporter.get()));
    zelt_log_handler_unlock(importer.get());
    EXPECT_TRUE(zelt_log_handler_trylock(exporter.get()));
}

/// Two objects on one path stand for two processes. The parameter says whether they know that they share it.
class Rotation : public testing::TestWithParam<bool> {
protected:
    zelt_logfile_ptr open(const zelt_rotation_params& rotation) {
        auto file = zelt_logfile_new(dir / "log", {.shared = GetParam()});
        zelt_logfile_set_rotation(*file, rotation);
        return file;
    }
    // A file that has reached 2 bytes is rotated before the next write. Thus "1\n" is already
    // full, while a lone "a" leaves room for another line.
    zelt_logfile_ptr by_size(std::int32_t backups) { return open({zelt_rotation_params::Kind::kSize, 2, backups, ""}); }
    zelt_logfile_ptr by_day() { return open({zelt_rotation_params::Kind::kDate, 0, 0, "YYYY-mm-dd"}); }

    // Leaves a log last changed at noon UTC on 2023-11-15, and works out the archive name for that
    // day with the same class that the log uses. Must run before the log file is opened, as the
    // first write then finds a file from a past day.
    void leave_old_log() {
        constexpr timespec kNoonOfOldDay{1'700'049'600, 0};
        const timespec times[] = {kNoonOfOldDay, kNoonOfOldDay};
        utimensat(AT_FDCWD, dir.write("log", "old\n").c_str(), times, 0);
        archive = "log." + LogPeriod::around(kNoonOfOldDay.tv_sec, LogPeriod::Kind::kDay)->suffix();
    }

    test::TempDir dir;
    std::string archive;
};

INSTANTIATE_TEST_SUITE_P(Shared, Rotation, testing::Bool());

/// True while some process waits for an `flock` lock on the file.
bool is_awaited(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return false;
    // The inode is the last part of a field joined by colons and followed by a space. With both
    // delimiters, inode 12 does not match 112 or 123.
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

TEST_P(Rotation, BySizeShiftsTheBackups) {
    const auto file = by_size(3);
    for (const char* line : {"1\n", "2\n", "3\n", "4\n", "5\n"})
        zelt_logfile_write(*file, line);
    // Four rotations for five lines: each moves the backups up by one, and the last pushes the
    // line "1" out past log.3.
    EXPECT_THAT(dir.list(), ElementsAre("log", "log.1", "log.2", "log.3"));
    EXPECT_EQ(dir.read("log") + dir.read("log.1") + dir.read("log.2") + dir.read("log.3"), "5\n4\n3\n2\n");
}

TEST_P(Rotation, WithoutBackupsDiscards) {
    const auto file = by_size(0);
    for (const char* line : {"1\n", "2\n"})
        zelt_logfile_write(*file, line);
    EXPECT_THAT(dir.list(), ElementsAre("log"));
    EXPECT_EQ(dir.read("log"), "2\n");
}

TEST_P(Rotation, BySizeHappensOnceForTwoWriters) {
    const auto first = by_size(1), second = by_size(1);
    zelt_logfile_write(*first, "full\n");
    zelt_logfile_write(*first, "a");
    // The second object was opened before the rotation and must notice that its file has become
    // the backup. Otherwise "b" would land in log.1.
    zelt_logfile_write(*second, "b");
    EXPECT_EQ(dir.read("log.1"), "full\n");
    EXPECT_EQ(dir.read("log"), "ab");
}

TEST_P(Rotation, BySizeLooksAgainOnceItHoldsTheLock) {
    const auto file = by_size(1);
    dir.write("log", "full\n");
    // An flock lock belongs to the open file, so a separate opening in the same process blocks the
    // writer as another process would.
    const Descriptor other(::open((dir / "log").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(other.get(), LOCK_EX), 0);
    std::thread writer([&] { zelt_logfile_write(*file, "a\n"); });

    // While it waits, another process rotates the file in place.
    const bool waited = test::eventually([&] { return is_awaited(dir / "log"); });
    dir.write("log.1", "full\n");
    // The log is now below its limit. A writer that trusted its earlier look would rotate again
    // and replace the full backup with an empty one.
    dir.write("log");
    flock(other.get(), LOCK_UN);
    writer.join();
    // Checked only after the unlock and the join: leaving the test earlier would destroy a running
    // thread, which ends the program.
    ASSERT_TRUE(waited);
    EXPECT_EQ(dir.read("log.1"), "full\n");
    EXPECT_EQ(dir.read("log"), "a\n");
}

TEST_P(Rotation, ByDateHappensOnceForTwoWriters) {
    leave_old_log();
    const auto first = by_day(), second = by_day();
    zelt_logfile_write(*first, "a\n");
    // The log is from today after the first write, so this one must neither rotate again nor write
    // into the archive.
    zelt_logfile_write(*second, "b\n");
    zelt_logfile_write(*first, "c\n");
    // Noon UTC is still the 15th in most time zones, but already the 16th from UTC+12 on.
    EXPECT_THAT(archive, MatchesRegex("log.2023-11-1[56]"));
    EXPECT_EQ(dir.read(archive), "old\n");
    EXPECT_EQ(dir.read("log"), "a\nb\nc\n");
}

TEST_P(Rotation, ByDateAddsToAnArchiveThatExists) {
    leave_old_log();
    // With the day's archive already there, the old log must be added behind its lines and not
    // replace it.
    dir.write(archive, "older\n");
    zelt_logfile_write(*by_day(), "new\n");
    EXPECT_EQ(dir.read(archive), "older\nold\n");
    EXPECT_EQ(dir.read("log"), "new\n");
}

TEST_P(Rotation, ThatFailsSaysSoOnceAndLoggingGoesOn) {
    // Makes log.1 a folder, so the log cannot be renamed to it; error 21 is EISDIR on Linux. The
    // second write tries the rotation, notes the failure and goes on in the old file, and the
    // third does not try again.
    dir.write("log.1/in-the-way");
    const auto file = by_size(1);
    for (const char* line : {"1\n", "2\n", "3\n"})
        zelt_logfile_write(*file, line);
    EXPECT_EQ(dir.read("log"), "1\nLog rotation was failed and the rotation will be disabled (err=21).\n2\n3\n");
}

TEST(LogPeriod, EndsAtMidnightAlsoWhenTheClocksGoBack) {
    const auto outcome = in_child([] {
        // In this zone the clocks go back on 29 October 2023, so that day has 25 hours. From its
        // start to 1 November it is 25 + 24 + 24 = 73 hours. Adding a fixed 24 hours per day would
        // miss midnight by one.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        constexpr std::time_t kFirstMinuteOfALongDay = 1'698'530'400;  // 2023-10-29 00:00
        for (const auto kind : {LogPeriod::Kind::kDay, LogPeriod::Kind::kMonth})
            std::printf(
                "%ld ",
                (LogPeriod::around(kFirstMinuteOfALongDay, kind)->next_boundary - kFirstMinuteOfALongDay) / 3600);
    });
    EXPECT_EQ(outcome.out, "25 73 ");
}

}  // namespace
}  // namespace zelt::_std
