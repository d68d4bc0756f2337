// The result file under a hostile world: places that cannot hold it, a disk that fills, closed standard descriptors.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>

#include "runtime/core/strings.h"
#include "tests/e2e/fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/small_disk.h"

namespace test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

constexpr int kNotBegun = 189;

enum class Who { kAnyone, kRoot, kPlainUser };

std::string skip_reason(Who who) {
    if (who == Who::kRoot && geteuid() != 0)
        return "Only root can make a file immutable or mount a file system.";
    if (who == Who::kPlainUser && geteuid() == 0)
        return "Root passes every permission check.";
    return {};
}

/// `kdel` with some descriptors closed or limits set, by a shell that `exec`s it.
Words through_shell(const std::string& prelude, const Words& arguments) {
    return Words{"sh", "-c", prelude + " exec \"$0\" \"$@\"", program("kdel")} + arguments;
}

/// As `through_shell`, with the messages sent through a pipe, which a limit on file sizes does not cut, and standard
/// output dropped.
Words with_errors_piped(const std::string& prelude, const Words& arguments) {
    return Words{"bash", "-c", "set -o pipefail; (" + prelude + " exec \"$0\" \"$@\") 2>&1 >/dev/null | cat >&2",
                 program("kdel")} +
           arguments;
}

class Record : public EndToEnd {
protected:
    Record() { tree.write("f"); }

    Outcome kdel_as(const Words& command, std::string_view typed = {}) {
        Process process(command, {.directory = work.path(), .environment = environment});
        process.type(typed);
        process.close_input();
        return process.wait();
    }
};

// Each case prepares the working directory and gives the options that point the record at its place.
struct Unwritable {
    const char* name;
    Who who;
    std::function<Words(const TempDir& work)> prepare;
    std::string file;
    std::string reason;
    std::string prelude = {};
};

constexpr char kOldRecord[] = "TARGET host:22:old.log\nOK 0000 FR 00000001 old.log\nEXIT 0 REASON 0000\n";

const Unwritable kUnwritable[] = {
    {"a_full_device", Who::kAnyone, [](const TempDir&) { return Words{"--kiv-out=/dev/full"}; }, "/dev/full",
     "No space left on device"},
    {"a_missing_directory", Who::kAnyone, [](const TempDir&) { return Words{"--kiv-out=missing/record"}; },
     "missing/record", "No such file or directory"},
    {"a_directory", Who::kAnyone,
     [](const TempDir& work) {
         work.make_dir(".kiv.out");
         return Words{};
     },
     ".kiv.out", "Is a directory"},
    {"a_pipe_without_a_reader", Who::kAnyone,
     [](const TempDir& work) {
         mkfifo((work / ".kiv.out").c_str(), 0600);
         return Words{};
     },
     ".kiv.out", "No such device or address"},
    {"an_old_record_under_a_limit_of_no_bytes", Who::kAnyone,
     [](const TempDir& work) {
         work.write(".kiv.out", kOldRecord);
         return Words{};
     },
     ".kiv.out", "File too large", "ulimit -f 0; trap '' XFSZ;"},
    {"an_old_record_that_only_takes_more_lines", Who::kRoot,
     [](const TempDir& work) {
         work.write(".kiv.out", kOldRecord);
         shell("chattr +a .kiv.out", work.path());
         return Words{};
     },
     ".kiv.out", "Operation not permitted"},
    {"an_old_record_that_is_immutable", Who::kRoot,
     [](const TempDir& work) {
         work.write(".kiv.out", kOldRecord);
         shell("chattr +i .kiv.out", work.path());
         return Words{};
     },
     ".kiv.out", "Operation not permitted"},
    {"an_immutable_working_directory", Who::kRoot,
     [](const TempDir& work) {
         shell("chattr +i .", work.path());
         return Words{};
     },
     ".kiv.out", "Operation not permitted"},
    {"an_old_record_that_is_read_only", Who::kPlainUser,
     [](const TempDir& work) {
         work.write(".kiv.out", kOldRecord);
         chmod((work / ".kiv.out").c_str(), 0444);
         return Words{};
     },
     ".kiv.out", "Permission denied"},
};

void PrintTo(const Unwritable& each, std::ostream* out) {
    *out << each.name;
}

class UnwritableRecord : public Record, public testing::WithParamInterface<Unwritable> {
protected:
    ~UnwritableRecord() override {
        if (GetParam().who == Who::kRoot)
            run({"chattr", "-R", "-ia", work.path()});
    }
};

INSTANTIATE_TEST_SUITE_P(In, UnwritableRecord, testing::ValuesIn(kUnwritable),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_P(UnwritableRecord, StopsTheRunBeforeAnythingIsRemoved) {
    if (const std::string reason = skip_reason(GetParam().who); !reason.empty())
        GTEST_SKIP() << reason;
    const Words options = GetParam().prepare(work);
    const bool has_old_record = std::filesystem::is_regular_file(work / ".kiv.out");
    const std::string old_record = has_old_record ? work.read(".kiv.out") : "";
    const Outcome outcome = kdel_as(with_errors_piped(GetParam().prelude, options + Words{at("f")}));

    EXPECT_EQ(outcome.status, kNotBegun) << outcome.out << outcome.err;
    EXPECT_THAT(outcome.err, AllOf(HasSubstr(GetParam().file), HasSubstr(GetParam().reason)));
    EXPECT_TRUE(tree.has("f"));
    // What another run left there tells of that run only, and must be there as it was.
    if (has_old_record) {
        EXPECT_EQ(work.read(".kiv.out"), old_record);
    }
}

// On a full disk the new record's first line finds no room behind the old lines, but it may take the room of the old
// record, which is given up only once the line is in it.
TEST_F(Record, OnAFullDiskTakesTheRoomOfAnOldOneThatHoldsTheFirstLine) {
    if (const std::string reason = skip_reason(Who::kRoot); !reason.empty())
        GTEST_SKIP() << reason;
    const SmallDisk disk(work.make_dir("disk"));
    ASSERT_TRUE(disk.mounted()) << std::strerror(errno);
    const struct {
        const char* name;
        std::string text;
        std::size_t hole;  ///< Bytes added by cutting the file longer, which take no block.
        bool runs;
    } cases[] = {
        // It fills the disk to its last byte.
        {"longer than the line", std::string(4095, 'x') + "\n", 0, true},
        // These hold no block of their own, and another file fills the disk.
        {"shorter than the line", "", 10, false},
        {"longer than the line, with no room for it", "", 4096, false},
    };
    for (const auto& each : cases) {
        std::filesystem::remove(work / "disk/record");
        std::filesystem::remove(work / "disk/filler");
        work.write("disk/record", each.text);
        std::filesystem::resize_file(work / "disk/record", each.text.size() + each.hole);
        if (each.hole != 0)
            work.write("disk/filler", std::string(4096, 'x'));
        const std::string old_record = work.read("disk/record");
        tree.write("f");

        const Outcome outcome = kdel({"--kiv-out=disk/record", at("f")});

        if (each.runs) {
            EXPECT_EQ(outcome.status, 0) << each.name << outcome.err;
            EXPECT_FALSE(tree.has("f")) << each.name;
            EXPECT_THAT(lines_of(work.read("disk/record")),
                        ElementsAre(testing::StartsWith("TARGET "), "OK 0000 FR 00000001 f", "EXIT 0 REASON 0000"))
                << each.name;
        } else {
            EXPECT_EQ(outcome.status, kNotBegun) << each.name << outcome.err;
            EXPECT_THAT(outcome.err, AllOf(HasSubstr("disk/record"), HasSubstr("No space left on device")))
                << each.name;
            EXPECT_TRUE(tree.has("f")) << each.name;
            EXPECT_EQ(work.read("disk/record"), old_record) << each.name;
        }
    }
}

// Under a limit on file sizes that an old record is already beyond, the new one's first line cannot go behind the old
// lines, but it fits in their room as on a full disk.
TEST_F(Record, UnderALimitOnFileSizesTakesTheRoomOfAnOldOneBeyondIt) {
    work.write(".kiv.out", std::string(4095, 'x') + "\n");  // Eight blocks of `ulimit -f`, against a limit of two.
    tree.write("f");

    const Outcome outcome = kdel_as(with_errors_piped("ulimit -f 2; trap '' XFSZ;", {at("f")}));

    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(tree.has("f"));
    EXPECT_THAT(results(), ElementsAre(testing::StartsWith("TARGET "), "OK 0000 FR 00000001 f", "EXIT 0 REASON 0000"));
}

/// The environment of a `kdel` that is killed at the `call`th call that writes to, cuts or grows `path`, "before" the
/// call or "after" it.
Words killed_at(Words environment, const std::string& path, int call, const char* when) {
    for (std::string& each : environment) {
        if (each.starts_with("LD_PRELOAD="))
            each += ":" KIV_KILL_AT_CALL;
    }
    return environment + Words{"KILL_AT_CALL_PATH=" + path, "KILL_AT_CALL=" + std::to_string(call),
                               std::string("KILL_AT_CALL_WHEN=") + when};
}

ino_t inode_of(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Killed at any call that writes to, cuts or grows the record, before it or after it, `kdel` leaves the old record as
// it was, an empty file, or the first of its own lines alone, each whole; never old lines beside new ones. The file
// stays the one that links and readers know. Behind the old lines there is room, or a limit on file sizes leaves none.
TEST_F(Record, KilledAsItBeginsLeavesTheOldRecordNothingOrItsOwnLinesAlone) {
    constexpr int kKilled = 128 + SIGKILL;
    std::string old_record = "TARGET host:22:old\n";
    for (unsigned number = 1; number <= 11; ++number)
        old_record += zelt::_rt::format_text(
            "OK 0000 FR %08X ./photos/2024/summer/along-the-coast/from-the-harbour/to-the-old-lighthouse-%02u.jpg\n",
            number, number);
    old_record += "EXIT 0 REASON 0000\n";
    ASSERT_GT(old_record.size(), std::size_t{1024});  // Beyond the limit below.
    const Words own_lines{"TARGET 127.0.0.1:" + std::to_string(port()) + ":" + (tree / "f"), "OK 0000 FR 00000001 f",
                          "EXIT 0 REASON 0000"};

    for (const char* limit : {"", "ulimit -f 2; trap '' XFSZ;"}) {
        for (const char* when : {"before", "after"}) {
            std::set<std::string> seen;
            for (int call = 1;; ++call) {
                ASSERT_LT(call, 100) << limit << when;
                const std::string record = work.write(".kiv.out", old_record);
                const ino_t inode = inode_of(record);
                tree.write("f");
                Process process(through_shell(limit, {at("f")}),
                                {.directory = work.path(), .environment = killed_at(environment, record, call, when)});
                process.close_input();
                const Outcome outcome = process.wait();

                const std::string left = work.read(".kiv.out");
                const Words lines = lines_of(left);
                EXPECT_EQ(inode_of(record), inode) << limit << when << call;
                if (outcome.status != kKilled) {
                    EXPECT_EQ(outcome.status, 0) << outcome.err;
                    EXPECT_EQ(lines, own_lines) << limit << when << call;
                    break;
                }
                if (left == old_record || left.empty()) {
                    seen.insert(left.empty() ? "empty" : "old");
                    continue;
                }
                seen.insert("own");
                EXPECT_EQ(left.back(), '\n') << limit << when << call;
                EXPECT_LE(lines.size(), own_lines.size()) << limit << when << call << left;
                EXPECT_TRUE(std::equal(lines.begin(), lines.end(), own_lines.begin())) << limit << when << call << left;
                if (lines.size() > 1) {
                    EXPECT_FALSE(tree.has("f")) << limit << when << call;
                }
            }
            // Each moment of the run's beginning came.
            EXPECT_THAT(seen, ElementsAre("empty", "old", "own")) << limit << when;
        }
    }
}

TEST_F(Record, GoesToTheConsoleOrNowhereWhenAskedTo) {
    tree.write("g");
    const Outcome to_console = kdel({"--kiv-out=-", at("f")});
    EXPECT_EQ(to_console.status, 0) << to_console.err;
    EXPECT_THAT(to_console.out, AllOf(HasSubstr(" FR 00000001 f\n"), HasSubstr("EXIT 0 REASON 0000\n")));

    const Outcome to_nowhere = kdel({"--kiv-out=/dev/null", at("g")});
    EXPECT_EQ(to_nowhere.status, 0) << to_nowhere.err;
    EXPECT_THAT(tree.list(), testing::IsEmpty());
}

// Each case gives the record a little room, and the options and the shell prelude that do so.
struct Cramped {
    const char* name;
    Who who;
    std::string prelude;
    std::string record;
    std::string reason;
};

const Cramped kCramped[] = {
    {"a_full_disk", Who::kRoot, "", "disk/record", "No space left on device"},
    {"a_limit_on_file_sizes", Who::kAnyone, "ulimit -f 4; trap '' XFSZ;", ".kiv.out", "File too large"},
};

void PrintTo(const Cramped& each, std::ostream* out) {
    *out << each.name;
}

class CrampedRecord : public Record, public testing::WithParamInterface<Cramped> {
protected:
    // Removals allowed before the record failed go on until the abort reaches the server, which on a loaded machine
    // has taken as long as removing thousands of files: the tree is many times larger than that.
    static constexpr int kFiles = 20000;

    void SetUp() override {
        if (const std::string reason = skip_reason(GetParam().who); !reason.empty())
            GTEST_SKIP() << reason;
        if (GetParam().record.starts_with("disk/")) {
            disk_.emplace(work.make_dir("disk"));
            ASSERT_TRUE(disk_->mounted()) << std::strerror(errno);
        }
    }

private:
    std::optional<SmallDisk> disk_;
};

INSTANTIATE_TEST_SUITE_P(On, CrampedRecord, testing::ValuesIn(kCramped),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_P(CrampedRecord, EndsTheRunAndClaimsNoMoreThanHappened) {
    populate("d", kFiles);
    const Words options{"-R", "-f", "--kiv-out=" + GetParam().record, at("d")};
    const Outcome outcome = kdel_as(through_shell(GetParam().prelude, options));

    EXPECT_NE(outcome.status, 0);
    EXPECT_THAT(outcome.err, AllOf(HasSubstr(GetParam().record), HasSubstr(GetParam().reason)));
    const std::string record = work.read(GetParam().record);
    ASSERT_THAT(record, Not(testing::IsEmpty()));
    EXPECT_EQ(record.back(), '\n');

    const Words lines = lines_of(record);
    EXPECT_THAT(lines[0], testing::StartsWith("TARGET "));
    const std::regex entry("(OK|NG) [0-9A-F]{4} (FR|DE|DX) [0-9A-F]{8} (.*)");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(lines[i], parts, entry)) << lines[i];
        const std::string name = "d/" + parts[3].str();
        if (parts[1] == "OK" && parts[2] == "FR") {
            EXPECT_FALSE(tree.has(name)) << lines[i];
        } else if (parts[1] == "NG") {
            EXPECT_TRUE(tree.has(name)) << lines[i];
        }
    }
    // Far fewer lines fit than there are files, and once the record failed the run asked for no more removals.
    EXPECT_LT(lines.size(), std::size_t{kFiles / 2});
    EXPECT_TRUE(tree.has("d"));
}

// Once the record has failed the server is told to remove nothing more, so nothing more is asked: an answer would be
// cut short by the end, or worse, allow a removal that no line tells of. The answers wait in the input, so that the
// questions come as fast as they can. Lines of removed entries are written as the server tells of them; those of
// declined ones by the thread that asks, before its next question.
TEST_F(Record, NothingIsAskedOnceItHasFailed) {
    if (const std::string reason = skip_reason(Who::kRoot); !reason.empty())
        GTEST_SKIP() << reason;
    const SmallDisk disk(work.make_dir("disk"));
    ASSERT_TRUE(disk.mounted()) << std::strerror(errno);
    constexpr int kDirectories = 20;  // Of 100 files each, many times more lines than the disk holds.
    const struct {
        const char* name;
        Words options;
        mode_t mode;
        const char* answer;
    } cases[] = {
        {"allowed", {"-R", "-i"}, 0644, "y\n"},
        {"declined", {"-R"}, 0444, "n\n"},
    };
    for (const auto& each : cases) {
        for (int i = 0; i < kDirectories; ++i) {
            const std::string directory = std::string(each.name) + "/d" + std::to_string(i);
            populate(directory, 100);
            for (int file = 0; file < 100; ++file)
                chmod((tree / directory + "/file" + std::to_string(file)).c_str(), each.mode);
        }
    }
    start_unprivileged_server();

    for (const auto& each : cases) {
        std::filesystem::remove(work / "disk/record");
        std::string answers;
        for (int i = 0; i < 2 * kDirectories * 100; ++i)
            answers += each.answer;
        // Messages and questions in the one order in which they were written.
        const Outcome outcome =
            kdel_as(through_shell("exec 2>&1;", each.options + Words{"--kiv-out=disk/record", at(each.name)}), answers);

        EXPECT_EQ(outcome.status, 99) << each.name;
        const std::string failure = "The record disk/record could not be written (No space left on device).\n";
        const std::size_t failed_at = outcome.out.find(failure);
        ASSERT_NE(failed_at, std::string::npos) << each.name << outcome.out;
        const std::string after = outcome.out.substr(failed_at);
        EXPECT_THAT(after, Not(HasSubstr(" ? [yes/no] "))) << each.name;
        const std::regex file_question("Remove (write-protected )?file : \\./(d[0-9]+/file[0-9]+) \\? ");
        for (std::sregex_iterator question(after.begin(), after.end(), file_question), end; question != end; ++question)
            EXPECT_TRUE(tree.has(std::string(each.name) + "/" + (*question)[2].str())) << (*question)[0];
    }
}

// A run that ends before it connects writes its own record all the same, so that no older one passes for its own; one
// that cannot read its command line does not know where its record goes. A configuration test, right or wrong, leaves
// the record alone, and so does a run with `--multi-run`, whose records are new to each run.
TEST_F(Record, OfARunThatEndsBeforeItBeginsHoldsOnlyItsOwnEnd) {
    const std::string bad_setting = "--config-option=StrictHostKeyChecking maybe";
    const std::string multi_run = "--multi-run=" + work.make_dir("runs") + ":FULL";
    const struct {
        Words arguments;
        int status;
        std::string record;
    } cases[] = {
        {{bad_setting, at("f")}, 182, "EXIT 182 REASON 0000\n"},
        {{"-R"}, 181, "EXIT 181 REASON 0000\n"},
        {{"--no-such-option", at("f")}, 181, kOldRecord},
        {{"--config-test"}, 0, kOldRecord},
        {{"--config-test", bad_setting}, 182, kOldRecord},
        {{"--config-test", "host:0:/a"}, 181, kOldRecord},
        // Before the records are set up, and after.
        {{multi_run, bad_setting, at("f")}, 182, kOldRecord},
        {{multi_run, "f"}, 181, kOldRecord},
    };
    for (const auto& each : cases) {
        const std::string name = testing::PrintToString(each.arguments);
        work.write(".kiv.out", kOldRecord);
        const Outcome outcome = kdel(each.arguments);
        EXPECT_EQ(outcome.status, each.status) << name << outcome.err;
        EXPECT_EQ(work.read(".kiv.out"), each.record) << name;
        EXPECT_THAT(work.list("runs"), Not(Contains(EndsWith(".out")))) << name;
    }
    EXPECT_TRUE(tree.has("f"));
}

// A line waits for no later message, nor for the user: at each question the record tells of the entries before it.
TEST_F(Record, TellsOfEachEntryWhileTheNextQuestionIsOpen) {
    tree.write("g");
    tree.write("h");
    const auto client = start_kdel({"-i", at("f"), also("g"), also("h")});
    const auto has_line = [&](const std::string& line) {
        return eventually([&] { return testing::Value(entries(), testing::Contains(line)); });
    };
    ASSERT_TRUE(client->await_output("Remove file : f ? [yes/no] "));
    client->type("n\n");
    ASSERT_TRUE(client->await_output("Remove file : g ? [yes/no] "));
    EXPECT_TRUE(has_line("OK 2C03 FR TARGET0 f"));
    client->type("y\n");
    ASSERT_TRUE(client->await_output("Remove file : h ? [yes/no] "));
    EXPECT_TRUE(has_line("OK 0000 FR TARGET1 g"));
    client->type("n\n");
    EXPECT_EQ(client->wait().status, 90);
    EXPECT_THAT(entries(), ElementsAre("OK 0000 FR TARGET1 g", "OK 2C03 FR TARGET0 f", "OK 2C03 FR TARGET2 h"));
}

// Only the last line fails: a run that cannot say how it ended has not succeeded, though all else went well.
TEST_F(Record, ThatLosesOnlyItsLastLineEndsAsAborted) {
    constexpr std::size_t kLimit = 512;   // One block of `ulimit -f`.
    constexpr std::size_t kRoomLeft = 8;  // Less than the end's line needs.
    const std::string target_line_start = "TARGET 127.0.0.1:" + std::to_string(port()) + ":" + (tree / "");
    const std::string entry_line_start = "OK 0000 FR 00000001 ";
    const std::size_t fixed = target_line_start.size() + 1 + entry_line_start.size() + 1;
    ASSERT_LT(fixed, kLimit - kRoomLeft);
    const std::string name((kLimit - kRoomLeft - fixed) / 2, 'n');
    tree.write(name);

    const Outcome outcome = kdel_as(through_shell("ulimit -f 1; trap '' XFSZ;", {at(name)}));

    EXPECT_EQ(outcome.status, 99) << outcome.err;
    EXPECT_THAT(outcome.err, AllOf(HasSubstr(".kiv.out"), HasSubstr("File too large")));
    EXPECT_FALSE(tree.has(name));
    EXPECT_THAT(lines_of(work.read(".kiv.out")), ElementsAre(target_line_start + name, entry_line_start + name));
}

// Each case closes some of the standard descriptors of a `kdel -i` that is told no.
struct Closed {
    const char* name;
    std::string prelude;
    Words options;
};

const Closed kClosed[] = {
    {"output", "exec >&-;", {}},
    {"errors", "exec 2>&-;", {}},
    {"input", "exec <&-;", {"--kiv-out=record"}},
    {"all_three", "exec <&- >&- 2>&-;", {"--kiv-out=record"}},
};

void PrintTo(const Closed& each, std::ostream* out) {
    *out << each.name;
}

class ClosedStandardDescriptors : public Record, public testing::WithParamInterface<Closed> {};

INSTANTIATE_TEST_SUITE_P(Of, ClosedStandardDescriptors, testing::ValuesIn(kClosed),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_P(ClosedStandardDescriptors, KeepTheRecordApartAndAnswerNo) {
    const Outcome outcome =
        kdel_as(through_shell(GetParam().prelude, GetParam().options + Words{"-i", at("f")}), "n\n");

    EXPECT_EQ(outcome.status, 90) << outcome.out << outcome.err;
    EXPECT_TRUE(tree.has("f"));
    const std::string name = GetParam().options.empty() ? ".kiv.out" : "record";
    EXPECT_THAT(lines_of(work.read(name)),
                ElementsAre(testing::StartsWith("TARGET "), "OK 2C03 FR 00000001 f", "EXIT 90 REASON 2C03"));
}

}  // namespace
}  // namespace test
