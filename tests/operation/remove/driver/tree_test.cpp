// What is removed, and what is left alone.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "runtime/core/sanitizers.h"
#include "runtime/core/scope_exit.h"
#include "tests/operation/remove/driver/remove_fixture.h"
#include "tests/support/eventually.h"

namespace test {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;

using _kiv::driver::AccessStatus;
namespace reason = _kiv::reason;

using RemoveTree = RemoveFixture;

// A count of zero or less gives an empty string, because the count is tested before anything is
// appended.
std::string repeated(const std::string& text, int count) {
    std::string result;
    while (count-- > 0)
        result += text;
    return result;
}

/// The private writable memory of the process, which is what RLIMIT_DATA limits.
rlim_t data_size() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The figure is in units of 1024 bytes, and the shift by 10 turns it into the bytes that
        // setrlimit() takes: 2048 becomes 2097152.
        if (line.starts_with("VmData:"))
            return std::stoull(line.substr(line.find_first_of("0123456789"))) << 10;
    }
    return 0;
}

/// Takes down a chain of directories named "d", which can be deeper than any path that a system call takes.
void remove_chain(const std::string& top) {
    zelt::Descriptor directory(open(top.c_str(), O_PATH | O_DIRECTORY));
    int depth = 0;
    while (directory) {
        // At the bottom there is no "d" to open, so the descriptor comes back empty and the loop
        // ends with directory still on the deepest level.
        zelt::Descriptor below(openat(directory.get(), "d", O_PATH));
        if (!below)
            break;
        directory = std::move(below);
        ++depth;
    }
    // A directory is removed by name from its parent, so each round climbs by ".." before it
    // unlinks, and what it unlinks is already empty. Two levels below the top take two rounds, and
    // the rmdir() that follows takes the top. One descriptor at a time is enough for the climb,
    // whatever the depth.
    for (; depth > 0; --depth) {
        directory = zelt::Descriptor(openat(directory.get(), "..", O_PATH));
        unlinkat(directory.get(), "d", AT_REMOVEDIR);
    }
    // If the chain is already gone, the first open() fails, both loops are skipped, and the
    // failure of this call is ignored.
    rmdir(top.c_str());
}

// Targets are numbered through both lists, so the second list goes on at TARGET2. "~/c" is looked
// up under home, while "~x" has no slash after the tilde and is an ordinary name. Both homex and
// the emptied sub/ have to stay.
TEST_F(RemoveTree, RemovesFilesByEveryFormOfTargetAndNumbersTheTargets) {
    make({"a", "sub/b", "home/c", "d", "~x", "homex", "keep"});
    EXPECT_EQ(run({{"a", tree_ / "sub/b"}, {}, {"~/c", "sub/../d", "~x"}}), 0);

    EXPECT_THAT(lines(true), ElementsAre("OK 0000 FR 00000001 TARGET0 a", "OK 0000 FR 00000002 TARGET1 b",
                                         "OK 0000 FR 00000003 TARGET2 c", "OK 0000 FR 00000004 TARGET3 d",
                                         "OK 0000 FR 00000005 TARGET4 ~x"));
    // The client's line shows only the last name of a file target. The server's line has the same
    // number and target index but the full path, with the tilde replaced.
    EXPECT_THAT(lines_of(records_.read("server")), Contains("OK 0000 FR 00000003 TARGET2 " + tree_ / "home/c"));
    EXPECT_THAT(tree_.list(), ElementsAre("home/", "homex", "keep", "sub/"));
}

TEST_F(RemoveTree, RecordsEveryEntryOnTheServerByItsFullPathSpelledAsTheTargetWas) {
    make({"top/dir/a", "top/dir/sub/b", "top/dir/empty/", "top/c"});
    EXPECT_EQ(run({{"top/./dir/", "top//c"}, kRecursive}), 0);

    // The spelling ends in a slash, so names are joined to it directly: the entry a is recorded as
    // ".../top/./dir/a", with the dot kept and no second slash.
    const std::string dir = tree_ / "top/./dir/";
    EXPECT_THAT(lines(false, "server"),
                UnorderedElementsAre("OK 0000 FR TARGET0 " + dir + "a", "OK 0000 FR TARGET0 " + dir + "sub/b",
                                     "OK 0000 FR TARGET0 " + dir + "empty", "OK 0000 FR TARGET1 " + tree_ / "top//c"));
    EXPECT_THAT(tree_.list(), ElementsAre("top/"));
}

// A directory that held something goes along with its last entry and has no line of its own. Only
// the directories that were empty from the start, hollow/x and hollow/y/z, are reported like
// files.
TEST_F(RemoveTree, TakesDirectoriesWithTheirLastEntryButNeverTheTargetsParent) {
    make({"top/dir/a", "top/dir/sub/b", "top/dir/hollow/x/", "top/dir/hollow/y/z/"});
    EXPECT_EQ(run({{"top/dir"}, kRecursive}), 0);

    EXPECT_THAT(lines(), UnorderedElementsAre("OK 0000 FR ./a", "OK 0000 FR ./sub/b", "OK 0000 FR ./hollow/x/",
                                              "OK 0000 FR ./hollow/y/z/"));
    EXPECT_THAT(tree_.list(), ElementsAre("top/"));

    KivdrResponderStatistics statistics;
    client_->get_statistics(statistics);
    // The counts follow the lines: four entries, two of them directories. The directories dir,
    // sub, hollow and hollow/y also went, but are not counted.
    EXPECT_EQ(statistics.counts, (EntryCounts{.completed = 4, .completed_directories = 2}));
}

TEST_F(RemoveTree, AnEmptyDirectoryGoesAndItsEmptiedParentStays) {
    // Either option alone is enough for an empty directory. The entry is made anew in each pass
    // because the pass before removed it, and numbering starts again at 1 with each run.
    for (const RemoveOptions options : {RemoveOptions{.del_empty_dir = true}, kRecursive}) {
        make({"parent/only/"});
        EXPECT_EQ(run({{"parent/only"}, options}), 0);
        EXPECT_THAT(lines(true), ElementsAre("OK 0000 FR 00000001 ./"));
        EXPECT_THAT(tree_.list(), ElementsAre("parent/"));
    }
}

// One bad target has to give the same reason as the result of the run and as the server's own
// result, with no line written for any entry.
TEST_F(RemoveTree, ABadTargetEndsTheRunOnBothSidesAndRemovesNothing) {
    make({"empty/", "full/a.txt", "file", "home/x"});
    tree_.make_link("to_file", "file");
    ASSERT_EQ(mkfifo((tree_ / "fifo").c_str(), 0600), 0);
    const Lines before = tree_.list();

    // The name with a null byte is built with its length of 6, or the string would end at "full",
    // which exists and would be removed. An existing directory that the options do not cover gives
    // 0xA009, the other cases 0xA001: "empty" has no option at all, and "full" has only the one
    // for empty directories.
    const std::tuple<std::string, RemoveOptions, Reason> cases[] = {
        {"missing", {.force = true}, 0xA001},
        {"missing/x", kRecursive, 0xA001},
        {"full/*.txt", kRecursive, 0xA001},
        {"", kRecursive, 0xA001},
        {std::string("full\0x", 6), kRecursive, 0xA001},
        {"file/", kRecursive, 0xA001},
        {"file/.", kRecursive, 0xA001},
        {"to_file/", kRecursive, 0xA001},
        {"fifo", kRecursive, 0xA001},
        {"empty", {}, 0xA009},
        {"full", {.del_empty_dir = true}, 0xA009},
    };
    // The cases share one tree, which works only as long as none of them changes it, so the
    // listing is compared after each.
    for (const auto& [target, options, reason] : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(run({{target}, options}), reason);
        EXPECT_EQ(server_->get_result_reason(), reason);
        EXPECT_THAT(lines(), IsEmpty());
        EXPECT_EQ(tree_.list(), before);
    }
}

TEST_F(RemoveTree, AnEmptyTrailingTargetIsRefusedByEitherSide) {
    make({"keep"});
    EXPECT_EQ(run({{}, kRecursive, {""}}), 0xA001);

    prepare({{}, kRecursive, {"keep"}});
    // Added after prepare() and before start(), so the empty target is in the server's list alone
    // and the refusal has to begin there.
    server_->add_target("");
    start();
    EXPECT_EQ(finish(), 0xA001);
    EXPECT_TRUE(tree_.has("keep"));
}

// A relative target needs the current directory and "~/" needs the home directory. With both
// cleared, the exception comes out of prepare(), before either side is started.
TEST_F(RemoveTree, ATargetThatNeedsAMissingDirectoryFailsTheSetUp) {
    properties_.set_curdir("");
    properties_.set_home_dir("");
    EXPECT_THROW(prepare({{"x"}}), _kiv::driver::KivdException);
    EXPECT_THROW(prepare({{"~/x"}}), _kiv::driver::KivdException);
}

TEST_F(RemoveTree, LeavesTheTargetOfALinkAlone) {
    make({"kept/x", "dir/"});
    chmod(tree_.write("read_only").c_str(), 0400);
    tree_.make_link("link", "kept");
    tree_.make_link("dangling", "nowhere");
    tree_.make_link("dir/inner", "../kept");
    tree_.make_link("dir/to_read_only", "../read_only");
    ASSERT_EQ(mkfifo((tree_ / "dir/fifo").c_str(), 0600), 0);

    EXPECT_EQ(run({{"link", "dangling", "dir"}, kRecursive}), 0);
    // The five are link, dangling, dir/inner, dir/to_read_only and dir/fifo; dir itself goes with
    // the last of its three without a line.
    EXPECT_THAT(lines(), SizeIs(5));
    // A write-protected file would be asked about, but here only a link to one is removed, so the
    // mode of read_only must not count.
    EXPECT_THAT(questions_, IsEmpty());
    EXPECT_THAT(tree_.list(), ElementsAre("kept/", "kept/x", "read_only"));
}

// The kernel follows link to far/deep first, so ".." is far and the target is far/d. Shortening
// the text "link/../d" to "d" would remove the wrong directory, which is why d/here has to
// survive.
TEST_F(RemoveTree, DotDotAfterALinkMeansWhatItMeansToTheKernel) {
    make({"far/deep/", "far/d/there", "d/here"});
    tree_.make_link("link", "far/deep");
    EXPECT_EQ(run({{"link/../d"}, kRecursive}), 0);
    EXPECT_THAT(tree_.list(), ElementsAre("d/", "d/here", "far/", "far/deep/", "link"));
}

TEST_F(RemoveTree, ADirectoryNamedThroughALinkOrADotIsEmptiedAndReportedAsStaying) {
    tree_.make_link("link", "real");
    make({"far/"});
    tree_.make_link("far/link", "../real");
    for (const char* target : {"link/", "real/.", "far/link/"}) {
        // The first link dangles until this line makes real/. Later passes only need x again,
        // since real/ stays each time.
        make({"real/x"});
        EXPECT_EQ(run({{target}, kRecursive}), 0);
        // The contents go, but the directory cannot be removed under such a spelling, so a closing
        // "./" line with NG says that it stays. The run itself still returns 0.
        EXPECT_THAT(lines(), UnorderedElementsAre("OK 0000 FR ./x", "NG FFFF FR ./")) << target;
        EXPECT_THAT(tree_.list(), ElementsAre("far/", "far/link", "link", "real/"));
    }
}

// Here the spelling passes through sub, which goes together with x. The directory d is emptied all
// the same, and its own line reports that it is still there.
TEST_F(RemoveTree, ADirectoryNamedThroughItsOwnEntryIsReportedAsStayingToo) {
    make({"d/sub/x"});
    EXPECT_EQ(run({{"d/sub/.."}, kRecursive}), 0);
    EXPECT_THAT(lines(), UnorderedElementsAre("OK 0000 FR ./sub/x", "NG FFFF FR ./"));
    EXPECT_THAT(tree_.list(), ElementsAre("d/"));
}

TEST_F(RemoveTree, ANameWithWildcardsMeansOnlyItself) {
    make({"d/*", "d/a", "d/?/x", "d/empty/"});
    EXPECT_EQ(run({{"d/*", "d/?"}, kRecursive}), 0);
    EXPECT_THAT(tree_.list("d"), ElementsAre("a", "empty/"));
}

TEST_F(RemoveTree, APatternWalkOffersMatchingFilesAtEveryLevelAndNoDirectoryThatHeldThem) {
    make({"a.txt", "a.log", "sub/b.txt", "sub/b.txt.old", "only/c.txt", "empty/"});
    const _kiv::driver::KivdDocumentRoots roots;
    _kiv::util::KivuSequenceGenerator ids;
    initiator::FilePointer spare;
    const initiator::KivdriTarget target(tree_ / "*.txt", 0, "*.txt");

    // Walks depth first with a stack of contexts, taking one step at a time from the top one. A
    // step can yield an entry, a child context for a subdirectory, both or neither.
    const auto walk = [&](RemoveOptions options) {
        using Context = initiator::KivdriFileFinderContext;
        const initiator::WalkSettings settings{options, false, kLongestPath, roots, ids, spare};
        std::vector<std::unique_ptr<Context>> stack;
        stack.push_back(Context::create_for_pattern(settings, target, target.locate(roots)));
        Lines found;
        while (!stack.empty()) {
            auto [entry, child] = stack.back()->perform();
            if (entry) {
                found.push_back(entry->get_relative_path());
                // A pattern names files and not the directories around them, so no entry may claim
                // a directory that is to go after it.
                EXPECT_EQ(entry->get_finished_ancestors(), 0u);
            }
            // A new child is worked off before its parent continues. A context is dropped only
            // when its step gave no child and it has finished, so the parent is still there to be
            // resumed.
            if (child)
                stack.push_back(std::move(child));
            else if (stack.back()->is_finished())
                stack.pop_back();
        }
        return found;
    };
    EXPECT_THAT(walk({}), ElementsAre("./a.txt"));
    // The directories sub/ and only/ are searched but not offered, whereas empty/ is offered
    // itself. The name b.txt.old does not match, because the pattern has to cover the whole name.
    EXPECT_THAT(walk(kRecursive), UnorderedElementsAre("./a.txt", "./sub/b.txt", "./only/c.txt", "./empty/"));

    // The walk matches as the file-name filter does, refusals included.
    const initiator::KivdriTarget malformed(tree_ / "*[", 0, "*[");
    const initiator::WalkSettings settings{{}, false, kLongestPath, roots, ids, spare};
    // The malformed pattern is refused when the context is created, before any step of the walk.
    EXPECT_THROW(initiator::KivdriFileFinderContext::create_for_pattern(settings, malformed, malformed.locate(roots)),
                 zelt::_rt::ZeltIllegalArgumentException);
}

// Walks the same directory twice, once without a spare entry and once with one whose fields were
// all set to something else, and expects equal results. A field that is not reset on reuse shows
// up as a difference.
TEST_F(RemoveTree, AnEntryMadeInOneThatHasEndedKeepsNothingOfIt) {
    make({"dir/a", "dir/b"});
    const _kiv::driver::KivdDocumentRoots roots;
    const initiator::KivdriTarget target(tree_ / "dir", 0, "dir");
    const auto walk = [&](initiator::FilePointer spare) {
        // Each walk has its own generator, so both number their entries from the same start and
        // the ids can be compared.
        _kiv::util::KivuSequenceGenerator ids;
        const initiator::WalkSettings settings{kRecursive, false, kLongestPath, roots, ids, spare};
        const initiator::Site site = target.locate(roots);
        initiator::KivdriFileFinderContext context(settings, target, site, target.open_listing(site));
        std::vector<initiator::FilePointer> entries;
        // The directory holds only files, so one context is enough and the child of a step can be
        // ignored.
        while (!context.is_finished()) {
            if (auto entry = context.perform().entry)
                entries.push_back(std::move(entry));
        }
        return entries;
    };
    // Turns the state of an entry into strings, so that one comparison covers it and a failure
    // prints the differing values. A new field of the entry has to be added here to be covered.
    const auto describe = [](const initiator::KivdriFile& file) {
        const auto traits = file.get_traits();
        return std::vector<std::string>{std::to_string(file.get_file_id()),
                                        file.get_relative_path(),
                                        file.get_path(),
                                        std::to_string(file.get_target_index()),
                                        std::to_string(file.get_finished_ancestors()),
                                        std::to_string(file.get_refusal()),
                                        std::to_string(file.removes_nothing()),
                                        std::to_string(file.get_outcome().deleted),
                                        std::to_string(static_cast<int>(file.get_file_state())),
                                        std::to_string(file.get_reason()),
                                        std::to_string(traits.directory),
                                        std::to_string(traits.entering_directory),
                                        std::to_string(traits.write_protected),
                                        std::to_string(file.get_place().access == AccessStatus::kGranted)};
    };

    // Everything that a listed file is not, with names too long to be kept in their strings, whose room is reused.
    const std::string name(40, 'x');
    auto ended = std::make_shared<initiator::KivdriFile>(7, 99, "/elsewhere/" + name, "./" + name + "/",
                                                         EntryTraits{.directory = true, .entering_directory = true},
                                                         initiator::Place{nullptr, name, AccessStatus::kOutsideRoots});
    ended->set_finished_ancestors(3);
    ended->set_refusal(reason::kFindingFilesFailed);
    ended->set_removes_nothing();
    ended->set_outcome({.deleted = true, .parent_deleted = true});
    ended->set_file_state(FileState::kError, reason::kPermissionDenied);
    // Kept only to compare addresses, since ownership passes to the second walk below.
    const initiator::KivdriFile* const reused = ended.get();

    const std::vector<initiator::FilePointer> fresh = walk(nullptr);
    // Moved in, so that no reference to the ended entry remains here while the walk runs.
    const std::vector<initiator::FilePointer> renewed = walk(std::move(ended));
    ASSERT_EQ(renewed.size(), fresh.size());
    // If the spare entry were never taken up, the comparison below would hold without testing
    // anything.
    EXPECT_TRUE(std::ranges::any_of(renewed, [&](const auto& entry) { return entry.get() == reused; }));
    for (std::size_t i = 0; i < fresh.size(); ++i)
        EXPECT_EQ(describe(*renewed[i]), describe(*fresh[i]));
}

TEST_F(RemoveTree, AFailedRemovalIsReportedOnceAndTheRestGoesOn) {
    make({"dir/locked/x", "dir/open/y", "dir/z"});
    // Mode 0500 still lets the directory be listed and searched, but no name in it can be removed.
    chmod((tree_ / "dir/locked").c_str(), 0500);
    // A failed entry is told by its line and not by the result, so the run returns 0. Only the
    // write-protected directory has DE and DX lines; open/ has none.
    EXPECT_EQ(run({{"dir"}, {.force = true, .recursive = true}}), 0);

    EXPECT_THAT(lines(), UnorderedElementsAre("OK 0000 DE ./locked/", "NG A003 FR ./locked/x", "NG AFFF DX ./locked/",
                                              "OK 0000 FR ./open/y", "OK 0000 FR ./z"));
    EXPECT_THAT(tree_.list("dir"), ElementsAre("locked/", "locked/x"));
}

// Removing dir changes locked, its parent, which is write-protected. So x and sub go, and the
// failure comes only at the last step, for the target itself.
TEST_F(RemoveTree, AnEmptiedDirectoryThatCannotGoIsReported) {
    make({"locked/dir/sub/x"});
    chmod((tree_ / "locked").c_str(), 0500);
    EXPECT_EQ(run({{"locked/dir"}, kRecursive}), 0);
    EXPECT_THAT(lines(), UnorderedElementsAre("OK 0000 FR ./sub/x", "NG A003 FR ./"));
    EXPECT_THAT(tree_.list("locked"), ElementsAre("dir/"));
}

TEST_F(RemoveTree, ADirectoryThatHasGainedAnEntrySinceItWasListedIsReported) {
    make({"dir/x"});
    // The hook runs when x is asked about, after dir was listed. The new name is therefore unknown
    // to the walk, and dir turns out not to be empty once x is gone.
    on_request_ = [&](FileRequest&) { make({"dir/new"}); };
    EXPECT_EQ(run({{"dir"}, kRecursive}), 0);
    EXPECT_THAT(lines(), UnorderedElementsAre("OK 0000 FR ./x", "NG FFFF FR ./"));
    EXPECT_THAT(tree_.list("dir"), ElementsAre("new"));
}

TEST_F(RemoveTree, AnEntryThatWentWithItsDirectoryBeforeItsTurnLeavesTheDirectoryAboveToGo) {
    make({"d/sub/x"});
    // As when another target named the subdirectory too.
    on_request_ = [&](FileRequest&) { std::filesystem::remove_all(tree_ / "d/sub"); };
    EXPECT_EQ(run({{"d"}, kRecursive}), 0);
    // The entry fails because it no longer exists, yet it still counts as finished for the
    // directories above it. So d goes too, and without a line, as after a success.
    EXPECT_THAT(lines(), ElementsAre("NG A001 FR ./sub/x"));
    EXPECT_THAT(tree_.list(), IsEmpty());
}

// A directory that cannot be listed ends the run with its reason, unlike a single entry that
// cannot be removed. The second run names the file itself, which fails as well because mode 0
// forbids searching the directory.
TEST_F(RemoveTree, AnUnreadableDirectoryEndsTheRun) {
    make({"dir/secret/x"});
    chmod((tree_ / "dir/secret").c_str(), 0);
    EXPECT_EQ(run({{"dir"}, kRecursive}), 0xA003);
    EXPECT_EQ(run({{"dir/secret/x"}}), 0xA003);
}

TEST_F(RemoveTree, ASubtreeAtThePathLimitIsReportedWholeAndOneJustBelowItGoes) {
    // "./", 326 levels and the name: below "fits", a 255-byte name and a slash reach the longest path of a request.
    const std::string level(199, 'd'), fits(57, 'f'), too_long(58, 't');
    // In numbers 2 + 65200 + 57 + 1 + 255 + 1 = 65516. The name in too_long is one byte longer, so
    // the same sum for it is one over the limit.
    ASSERT_EQ(2 + 326 * (level.size() + 1) + fits.size() + 1 + 255 + 1, kLongestPath);
    zelt::Descriptor directory(open(tree_.make_dir("dir").c_str(), O_PATH));
    for (int depth = 0; depth < 326; ++depth) {
        ASSERT_EQ(mkdirat(directory.get(), level.c_str(), 0700), 0);
        // The tree is too deep for one path, so each level is opened from the one above. The
        // argument is evaluated before reset() closes the old descriptor, which is why the same
        // object can be used for both.
        directory.reset(openat(directory.get(), level.c_str(), O_PATH));
    }
    for (const std::string& name : {fits, too_long}) {
        ASSERT_EQ(mkdirat(directory.get(), name.c_str(), 0700), 0);
        ASSERT_EQ(mknodat(directory.get(), (name + "/" + std::string(255, 'x')).c_str(), S_IFREG | 0600, 0), 0);
    }

    // The refused subtree does not fail the run. It is reported once, by its directory, and not
    // once for each file in it.
    EXPECT_EQ(run({{"dir"}, kRecursive}), 0);
    const std::string above = "./" + repeated(level + "/", 326);
    EXPECT_THAT(lines(), UnorderedElementsAre("OK 0000 FR " + above + fits + "/" + std::string(255, 'x'),
                                              "NG 9007 FR " + above + too_long + "/"));
    // Refused before it was asked about, so the server records it itself.
    EXPECT_THAT(lines_of(records_.read("server")),
                Contains(AllOf(StartsWith("NG 9007 FR "), EndsWith("/" + too_long))));
    struct stat status;
    // The descriptor still stands on the deepest common level, from where both names can be
    // checked with short paths.
    EXPECT_NE(fstatat(directory.get(), fits.c_str(), &status, 0), 0);
    ASSERT_EQ(fstatat(directory.get(), (too_long + "/" + std::string(255, 'x')).c_str(), &status, 0), 0);

    // The folder's own clean-up could not reach so deep.
    ASSERT_EQ(unlinkat(directory.get(), (too_long + "/" + std::string(255, 'x')).c_str(), 0), 0);
    ASSERT_EQ(unlinkat(directory.get(), too_long.c_str(), AT_REMOVEDIR), 0);
    // With the long name gone, the remaining levels are within the limit, so a second run can take
    // them.
    EXPECT_EQ(run({{"dir"}, kRecursive}), 0);
    EXPECT_FALSE(tree_.has("dir"));
}

TEST_F(RemoveTree, ReachesEntriesWhoseFullPathNoSystemCallWouldTake) {
    const std::string name(199, 'd');
    // The target is 15 names of 200 bytes each, 3000 bytes, which one system call still takes.
    // Nine more levels add 1800 and pass the 4096 bytes of PATH_MAX, so they are made from
    // descriptors.
    const std::string target = repeated(name + "/", 15);
    zelt::Descriptor directory(open(tree_.make_dir(target).c_str(), O_PATH));
    for (int level = 0; level < 9; ++level) {
        ASSERT_EQ(mkdirat(directory.get(), name.c_str(), 0700), 0);
        directory.reset(openat(directory.get(), name.c_str(), O_PATH));
    }
    ASSERT_EQ(mknodat(directory.get(), "x", S_IFREG | 0600, 0), 0);

    EXPECT_EQ(run({{target}, kRecursive}), 0);
    EXPECT_THAT(lines(), ElementsAre(StartsWith("OK 0000 FR ./ddd")));
    EXPECT_FALSE(tree_.has(target));
}

TEST_F(RemoveTree, ADeepChainNeedsFewDescriptorsAndRunningOutIsNoSuccess) {
    // At 150 levels the chain is far deeper than the 48 descriptors allowed below, so a walk that
    // kept one open for each level would fail.
    make({"chain/" + repeated("d/", 150) + "x"});
    // Whichever of the two is listed first, at some levels the deep one is not the last.
    std::string level = "comb/";
    for (int depth = 0; depth < 120; ++depth) {
        make({level + "a/", level + "b/"});
        // The deep branch alternates, b/ at even depths and a/ at odd ones, so no fixed order of
        // listing has it last at every level.
        level += depth % 2 ? "a/" : "b/";
    }

    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The limit is captured by value before it is lowered; a reference would put back the 48.
    const zelt::ScopeExit restore([limit] { setrlimit(RLIMIT_NOFILE, &limit); });
    limit.rlim_cur = 48;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);

    EXPECT_EQ(run({{"chain"}, kRecursive}), 0);
    EXPECT_FALSE(tree_.has("chain"));
    // The check of dynamic types that comes with the address sanitizer needs descriptors of its own.
    if (!zelt::kAddressSanitizer) {
        // Running out of descriptors part of the way has to come back as a failure, never as a run
        // that returned 0 with entries left.
        EXPECT_EQ(run({{"comb"}, kRecursive}), 0x9007);
    }
}

TEST_F(RemoveTree, ADeepChainTakesRoomInProportionToItsDepth) {
    // A whole path at each of its levels would take most of a gigabyte, its names a few hundred kilobytes.
    constexpr int kDepth = 16'000;
    // Declared first and therefore run last: the memory limit is restored and the descriptor
    // closed before the chain is taken down. It does the work only if the test stopped early.
    const zelt::ScopeExit clean_up([this] { remove_chain(tree_ / "chain"); });
    zelt::Descriptor directory(open(tree_.make_dir("chain").c_str(), O_PATH));
    // Starts at 1 because chain itself is the first level, which leaves the kDepth - 1 names that
    // the expected line repeats.
    for (int depth = 1; depth < kDepth; ++depth) {
        ASSERT_EQ(mkdirat(directory.get(), "d", 0700), 0);
        directory.reset(openat(directory.get(), "d", O_PATH));
    }

    rlimit limit{};
    getrlimit(RLIMIT_DATA, &limit);
    const zelt::ScopeExit restore([limit] { setrlimit(RLIMIT_DATA, &limit); });
    // The shadow memory of a sanitizer counts as data too.
    if (!zelt::kAddressSanitizer && !zelt::kThreadSanitizer) {
        // Allows 256 MiB on top of what the process holds now, so the limit measures the run and
        // not what earlier tests left allocated.
        limit.rlim_cur = data_size() + (256 << 20);
        ASSERT_EQ(setrlimit(RLIMIT_DATA, &limit), 0);
    }

    EXPECT_EQ(run({{"chain"}, kRecursive}), 0);
    // Only the deepest directory was empty from the start, so it alone has a line, and all those
    // above go with it.
    EXPECT_THAT(lines(), ElementsAre("OK 0000 FR ./" + repeated("d/", kDepth - 1)));
    EXPECT_FALSE(tree_.has("chain"));
}

TEST_F(RemoveTree, RandomTreesLoseExactlyWhatWasNotDeclined) {
    for (unsigned seed = 0; seed < 12; ++seed) {
        SCOPED_TRACE(seed);
        // The seed fixes the sequence, so a failing tree can be built again from the number in the
        // trace.
        std::mt19937 random(seed);
        const std::string top = "t" + std::to_string(seed) + "/";
        Lines directories{top};
        std::set<std::string> staying;
        for (int count = 0; count < 150; ++count) {
            // The running count makes each name unique, so no entry can fall on an earlier one.
            const std::string path = directories[random() % directories.size()] + std::to_string(count);
            if (random() % 3 == 0) {
                make({directories.emplace_back(path + "/")});
                continue;
            }
            make({path});
            // Seeds divisible by 3 get no protected file, so those trees have to go completely,
            // the top included.
            if (seed % 3 != 0 && random() % 15 == 0) {
                chmod((tree_ / path).c_str(), 0400);
                staying.insert(path.substr(top.size()));
                // A kept file also keeps each directory above it. With top "t1/" and path
                // "t1/4/9/12", the set gets "4/9/12", then "4/" and "4/9/". Directories shared by
                // several kept files are stored once.
                for (auto end = path.find('/', top.size()); end != path.npos; end = path.find('/', end + 1))
                    staying.insert(path.substr(top.size(), end + 1 - top.size()));
            }
        }

        // Each question is declined, and only the write-protected files lead to one, so the rest
        // of the tree goes unasked.
        user_ = [](const Question&) { return false; };
        EXPECT_EQ(run({{top}, kRecursive}), 0);
        EXPECT_EQ(last_reason_sent_, 0);
        if (staying.empty())
            EXPECT_FALSE(tree_.has(top));
        else
            EXPECT_THAT(tree_.list(top), UnorderedElementsAreArray(staying));
    }
}

TEST_F(RemoveTree, HoldsBackWhileThePeerIsSilentAndThenRemovesMoreThanFitsAtOnce) {
    constexpr std::size_t kLimit = initiator::KivdriManager::kMaxLiveEntries;
    const std::string first = tree_.write("dir/0");
    // The entries are hard links to one file. With "0" they make kLimit + 500 names, 500 more than
    // may be live at once.
    for (std::size_t index = 1; index < kLimit + 500; ++index)
        ASSERT_EQ(link(first.c_str(), (tree_ / ("dir/" + std::to_string(index))).c_str()), 0);

    // Atomic because the hook adds to it while this thread is polling it.
    std::atomic<std::size_t> requests = 0;
    on_request_ = [&](FileRequest& entry) { requests += entry.kind == FileRequest::Kind::kConfirmation; };
    prepare({{"dir"}, kRecursive});
    server_link_->congested = client_link_->congested = true;
    // Only the server's courier is started. The client's stays idle until later, so the requests
    // pile up unanswered.
    server_link_->courier.start();
    server_->start();
    client_->start();
    ASSERT_TRUE(eventually([&] { return requests >= kLimit; }));
    EXPECT_EQ(tree_.list("dir").size(), kLimit + 500);
    // The count must stop exactly at the limit, while the listing shows that nothing was removed
    // before an answer came.
    EXPECT_EQ(requests, kLimit);

    // From here on answers flow, entries end and make room, and the 500 that were held back
    // follow.
    client_link_->courier.start();
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(lines().size(), kLimit + 500);
    EXPECT_FALSE(tree_.has("dir"));
}

TEST_F(RemoveTree, ABenchmarkInventsItsFilesAndRemovesNothing) {
    make({"dir/real"});
    benchmark(1000);
    EXPECT_EQ(run({{"dir"}, kRecursive}), 0);
    ASSERT_THAT(lines(), SizeIs(1000));
    EXPECT_EQ(lines().front(), "OK 0000 FR ./file_nodiskio_0");
    EXPECT_EQ(lines().back(), "OK 0000 FR ./file_nodiskio_999");

    // The benchmark setting still holds, so even a target that does not exist succeeds, and real
    // is reported as removed but stays.
    EXPECT_EQ(run({{"dir/real", "no/such"}}), 0);
    EXPECT_THAT(lines(), ElementsAre("OK 0000 FR TARGET0 real", "OK 0000 FR TARGET1 such"));
    EXPECT_THAT(tree_.list(), ElementsAre("dir/", "dir/real"));
}

TEST_F(RemoveTree, ABenchmarkSparesEveryKindOfRealEntry) {
    make({"empty/", "dir/sub/a", "dir/hollow/"});
    const Lines before = tree_.list();
    for (const std::uint32_t file_count : {0u, 10u}) {
        for (const RemoveOptions options : {kRecursive, kRecursiveAsking}) {
            benchmark(file_count);
            EXPECT_EQ(run({{"empty", "dir"}, options}), 0);
            // Each() also accepts an empty list, so where no files are invented the comparison of
            // the tree is what counts.
            EXPECT_THAT(lines(), testing::Each(StartsWith("OK 0000")));
            EXPECT_EQ(tree_.list(), before);
        }
    }
}

}  // namespace
}  // namespace test
