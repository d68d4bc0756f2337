/*
 * Checks paths as plain text first, then queries, changes and listings on real entries, largely in
 * a temporary folder that a fixture test gets for itself. The tests pin down how a failure comes
 * back: a missing entry is often an answer rather than an error, a change that can't be made may
 * return false and leave a line in the log, and denied access throws a security error. Tests of
 * denial lower the effective user id when run as root, whom permissions don't hold back, and scope
 * guards raise it again.
 */
#include "runtime/io/file.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gmock/gmock.h>

#include "runtime/core/descriptor.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/files.h"
#include "runtime/io/file_errors.h"
#include "tests/support/captured_log.h"
#include "tests/support/process.h"
#include "tests/support/thrown.h"

namespace zelt::io {
namespace {

using test::thrown_by;
using testing::ElementsAre;
using testing::HasSubstr;

// `folder` outlives the test body, so guards declared in a test have restored modes and user ids
// by the time the folder is destroyed.
class File : public testing::Test {
protected:
    ZeltFile at(std::string_view name) const { return ZeltFile(folder / name); }
    mode_t mode_of(std::string_view name) const { return at(name).get_attributes().get_mode() & ALLPERMS; }

    test::TempDir folder;
};

std::vector<std::string> remaining_names(ZeltFile& directory) {
    std::vector<std::string> names;
    while (const auto entry = directory.next())
        names.push_back(entry->get_name());
    std::ranges::sort(names);
    return names;
}

TEST(FilePath, HasNamesAndParents) {
    const struct {
        // The parent comes from cutting off the last name and the normal form from folding the
        // text, so "a//x/../b" has the parent "a//x/.." but the normal form "a/b". "(none)" stands
        // for no parent at all, which differs from the empty parent of "a".
        const char *path, *name, *normal, *parent;
    } cases[] = {{"/a/b", "b", "/a/b", "/a"}, {"a/b/", ".", "a/b/.", "a/b"}, {"a//x/../b", "b", "a/b", "a//x/.."},
                 {"/a", "a", "/a", "/"},      {"a", "a", "a", ""},           {"/", "/", "/", "(none)"},
                 {"", "", "", "(none)"}};
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.path);
        const ZeltFile file(expected.path);
        const auto parent = file.get_parent_file();
        EXPECT_EQ(file.get_name(), expected.name);
        EXPECT_EQ(file.get_normalized_path(), expected.normal);
        EXPECT_EQ(parent ? parent->get_path() : "(none)", expected.parent);
    }
}

TEST(FilePath, JoinsWithoutInventingARoot) {
    EXPECT_EQ(ZeltFile("a", "b").get_path(), "a/b");
    EXPECT_EQ(ZeltFile("a/", "b").get_path(), "a/b");
    EXPECT_EQ(ZeltFile("a", "").get_path(), "a");
    EXPECT_EQ(ZeltFile("", "b").get_path(), "b");
}

TEST(FilePath, LosesOneEndingOnly) {
    // "a/./" loses its slash and keeps the "/." that this uncovers. "/" and "/." stay whole, as
    // nothing would be left of them.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/", "/a/b"}, {"/a/b/.", "/a/b"}, {"a//", "a/"}, {"a/./", "a/."},
        {"a/..", "a/.."},  {"/", "/"},         {"/.", "/."},  {"", ""}};
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(zelt_normalize_path(path, false), expected);
    EXPECT_EQ(zelt_normalize_path("/a/b/.", true), "/a/b/.");
}

TEST_F(File, CanonicalPathResolvesLinksAndFallsBackToText) {
    const std::string real = ZeltFile(folder.write("real/f")).get_canonical_path();
    folder.make_link("link", "real");
    EXPECT_EQ(at("link/./f").get_canonical_path(), real);
    EXPECT_EQ(ZeltFile("no-such-folder/./b").get_canonical_path(), "no-such-folder/b");
}

TEST_F(File, TellsALinkFromItsTarget) {
    folder.write("f", "12345");
    const ZeltFile link(folder.make_link("link", "f"));
    EXPECT_TRUE(link.is_file());
    EXPECT_FALSE(link.is_file(Links::kNoFollow));
    EXPECT_EQ(link.length(), 5);
    EXPECT_EQ(link.read_symbolic_link(), "f");
    EXPECT_THROW(at("f").read_symbolic_link(), _rt::ZeltStdException);

    const ZeltFile device(folder.make_link("device", "/dev/null"));
    EXPECT_TRUE(device.is_device());
    EXPECT_FALSE(device.is_device(Links::kNoFollow));

    const ZeltFile dangling(folder.make_link("dangling", "nowhere"));
    EXPECT_FALSE(dangling.exists());
    EXPECT_TRUE(dangling.exists(Links::kNoFollow));
    // can_read() says yes for a link without a target, so it doesn't promise that the file can be
    // opened.
    EXPECT_TRUE(dangling.can_read());
}

TEST_F(File, ALoopingLinkExistsAndCanBeRemoved) {
    const ZeltFile loop(folder.make_link("loop", "loop"));
    // Following the loop never reaches an entry, so exists() throws rather than say false. The
    // calls below that look at or remove the link itself still work.
    EXPECT_EQ(thrown_by([&] { loop.exists(); }).get_message(), "An error occurred in reading existence of a file. (" +
                                                                   loop.get_path() +
                                                                   ", error=40, Too many levels of symbolic links).");
    EXPECT_TRUE(loop.exists(Links::kNoFollow));
    EXPECT_TRUE(loop.remove());
    EXPECT_FALSE(folder.has("loop"));
}

TEST_F(File, AMissingEntryIsAnAnswer) {
    folder.write("f");
    // The second path leads through a plain file, for which the system reports ENOTDIR instead of
    // ENOENT. Both count as missing, and removing what isn't there is a success, whereas
    // is_device() throws.
    for (const ZeltFile& missing : {at("none"), at("f/below")}) {
        EXPECT_FALSE(missing.exists(Links::kNoFollow) || missing.is_file() || missing.is_directory() ||
                     missing.is_symbolic_link() || missing.is_empty());
        EXPECT_EQ(missing.length(), 0);
        EXPECT_EQ(missing.last_modified(), 0);
        EXPECT_TRUE(missing.remove());
        EXPECT_THROW(missing.is_device(), ZeltFileNotFoundException);
    }
    EXPECT_FALSE(at("none").can_write());
}

TEST(FileErrors, AreSortedByNumberAndOperation) {
    using enum _file::ErrorClass;
    using enum _file::Operation;
    // Gives the classes of one error number for a query, a change and a node creation, in this
    // order. EPERM, for one, is a matter of permission for the last two but not for a query.
    const auto classes = [](int error) {
        return std::vector{_file::Failure{kQuery, "", "", error}.classify(),
                           _file::Failure{kChange, "", "", error}.classify(),
                           _file::Failure{kNodeCreation, "", "", error}.classify()};
    };
    EXPECT_THAT(classes(EPERM), ElementsAre(kOther, kUnpermitted, kUnpermitted));
    EXPECT_THAT(classes(EROFS), ElementsAre(kOther, kUnpermitted, kOther));
    EXPECT_THAT(classes(EHOSTUNREACH), ElementsAre(kIo, kIo, kOther));
    EXPECT_THAT(classes(EBUSY), testing::Each(kStandard));
}

TEST_F(File, DeniedAccessIsASecurityError) {
    // A name that would start a line of the log of its own, and clear the terminal that shows it.
    const ZeltFile inner(folder.write("closed/f\n\x1B[2J"));
    const ZeltFile link(folder.make_link("link", "closed/f\n\x1B[2J"));
    ZeltFile closed = at("closed");
    closed.set_mode(0);
    // Guards run in reverse order: `restore` below brings root back first, and only then can this
    // one change the mode of a folder that kNobody doesn't own.
    const ScopeExit reopen([&] { closed.set_mode(0700); });

    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    ASSERT_TRUE(!root || seteuid(kNobody) == 0);
    const ScopeExit restore([&] { EXPECT_TRUE(!root || seteuid(0) == 0); });

    const auto denial = [](auto work) { return thrown_by<_rt::ZeltSecurityException>(work).get_message(); };
    EXPECT_EQ(denial([&] { inner.remove(); }), "A security error occurred in deleting a file. (" +
                                                   folder / "closed/f\\n\\x1B[2J" + ", error=13, Permission denied).");
    EXPECT_THAT(denial([&] { at("closed/d").mkdir(); }), HasSubstr("making a directory."));
    EXPECT_THAT(denial([&] { link.exists(); }), HasSubstr("reading existence of a file."));
    EXPECT_THAT(denial([&] { closed.list_filtered(nullptr); }), HasSubstr("directory iterator with a filter."));
    EXPECT_TRUE(link.exists(Links::kNoFollow));
    EXPECT_FALSE(closed.can_read(AccessIds::kEffective));
    // seteuid() leaves the real id alone, so a check by the real id still speaks for root.
    EXPECT_EQ(closed.can_read(AccessIds::kReal), root);
}

TEST_F(File, ListsThroughAFilter) {
    struct NoDotFiles : ZeltFilenameFilter {
        bool accept(const ZeltFile&, const std::string& name) override { return !name.starts_with('.'); }
    } filter;
    for (const char* name : {"a", ".hidden", "d/inner"})
        folder.write(name);

    ZeltFile directory(folder.path());
    EXPECT_THROW(directory.next(), _rt::ZeltIllegalStateException);
    directory.list_filtered(&filter);
    EXPECT_THAT(remaining_names(directory), ElementsAre("a", "d"));
    directory.list();
    EXPECT_THAT(remaining_names(directory), ElementsAre(".hidden", "a", "d"));

    directory.list();
    ASSERT_TRUE(directory.has_next());
    directory.skip_remaining();
    // has_next() has already read one entry ahead, and skip_remaining() doesn't drop that one: of
    // the three entries, one is still handed out.
    EXPECT_EQ(remaining_names(directory).size(), 1);

    ZeltFile plain = at("a");
    plain.list();
    EXPECT_FALSE(plain.has_next());
}

// The system checks access to another process's mappings at every read of their directory, so a listing of them
// breaks off once that access is lost.
TEST(FileListing, BreaksOffWithAnErrorOfItsOwn) {
    constexpr std::string_view kHidden = "hidden";
    test::Process owner([&] {
        char go = 0;
        // Once it is not dumpable, the process no longer shows its mappings to other users. It
        // waits for a byte first so that the listing can begin, and writes the word afterwards so
        // that the test knows the change has taken place.
        if (read(STDIN_FILENO, &go, 1) != 1 || prctl(PR_SET_DUMPABLE, 0) != 0 ||
            !write_all(STDOUT_FILENO, bytes_of(kHidden)))
            return 1;
        // Stays alive, as its directory under /proc goes when it does.
        return pause();
    });
    ZeltFile mappings("/proc/" + std::to_string(owner.pid()) + "/map_files");
    mappings.list();
    ASSERT_TRUE(mappings.has_next());

    owner.type("x");
    ASSERT_TRUE(owner.await_output(kHidden));
    constexpr uid_t kNobody = 65534;
    const bool root = geteuid() == 0;
    ASSERT_TRUE(!root || seteuid(kNobody) == 0);
    const ScopeExit restore([&] { EXPECT_TRUE(!root || seteuid(0) == 0); });
    const auto failure = thrown_by<_rt::ZeltSecurityException>([&] {
        // Entries fetched before access was lost may still come out, so this reads on until the
        // error.
        while (mappings.next()) {
        }
    });
    EXPECT_THAT(failure.get_message(),
                HasSubstr("A security error occurred in advancing directory iterator. (" + mappings.get_path()));
}

TEST_F(File, RemovesNeitherALinksTargetNorAFullDirectory) {
    const test::CapturedLog log;
    folder.write("d/f");
    folder.make_link("link", "d");
    // The slash makes the path mean the directory behind the link, and the link can't be removed
    // that way.
    EXPECT_FALSE(at("link/").remove());
    EXPECT_TRUE(at("link").remove());
    EXPECT_FALSE(at("d").remove());
    EXPECT_THAT(folder.list(), ElementsAre("d/", "d/f"));
    EXPECT_THAT(log.text(), HasSubstr("An error occurred in deleting a file. (" + folder / "d" + ", error=39, "));
}

TEST_F(File, MakesDirectoriesWithAndWithoutAMask) {
    const test::CapturedLog log;
    const ScopeExit clear(zelt_clear_file_modes);
    folder.write("f");
    for (const std::string name : {"plain", "masked"}) {
        zelt_set_file_modes(0, name == "masked" ? 077 : 0);
        EXPECT_FALSE(at(name + "/b").mkdir());
        EXPECT_TRUE(at(name + "/b/c/").mkdirs());
        EXPECT_TRUE(at(name + "/b/c").is_empty());
        // A directory that exists already counts as made, but a plain file in its place doesn't.
        EXPECT_TRUE(at(name + "/b").mkdir() && at(name + "/b").mkdirs());
        EXPECT_FALSE(at("f").mkdir() || at("f").mkdirs() || at("f/d").mkdirs());
    }
    // 0777 without 077 is 0700, and mkdirs() gives this to the directories on the way as well as
    // to the last.
    EXPECT_EQ(mode_of("masked"), 0700);
    EXPECT_EQ(mode_of("masked/b/c"), 0700);
}

TEST_F(File, MakesLinksAndSpecialFiles) {
    const test::CapturedLog log;
    const std::string original = folder.write("f", "data");
    EXPECT_TRUE(at("hard").make_hard_link(original));
    EXPECT_FALSE(at("hard").make_hard_link(original));
    EXPECT_THAT(log.text(), HasSubstr("An error occurred in making a hard link. (" + folder / "hard" + ", error=17)."));
    EXPECT_TRUE(at("hard").rename_to(at("moved")) && at("soft").make_symbolic_link("moved"));
    EXPECT_EQ(folder.read("soft"), "data");

    EXPECT_TRUE(at("fifo").make_special_file(S_IFIFO | 0600) && at("fifo").is_fifo_or_socket());
    // A plain file has this name already, and the socket takes its place.
    EXPECT_TRUE(at("f").make_special_file(S_IFSOCK | 0640) && at("f").is_fifo_or_socket());
    EXPECT_EQ(mode_of("f"), 0640);
    // A socket address on Linux has 108 bytes for the path, and this name alone fills them, with
    // no room for the closing null.
    EXPECT_FALSE(at(std::string(108, 'x')).make_special_file(S_IFSOCK | 0600));
    EXPECT_THROW(at("g").make_special_file(S_IFREG), _rt::ZeltIllegalArgumentException);
    EXPECT_THROW(at("g").make_device_node(S_IFREG, 0), _rt::ZeltIllegalArgumentException);
}

TEST_F(File, ChangesTheEntryThatQueriesName) {
    folder.write("f");
    folder.write("deep/f");
    folder.make_link("link", folder.make_dir("deep/er"));
    at("f").set_mode(0644);

    // The system goes through the link to deep/er before it takes "..", and so reaches deep/f.
    // Folding the text would give the other f, whose mode must stay 0644.
    const ZeltFile file = at("link/../f");
    file.set_mode(0600);
    EXPECT_EQ(mode_of("deep/f"), 0600);
    file.apply_attribute_record(
        ZeltFileAttributes::Type::kStat,
        ZeltFileAttributes::create_from_values({.flags = ZeltFileAttributes::kMode, .mode = 0640}).get_buffer());
    EXPECT_EQ(mode_of("deep/f"), 0640);
    file.set_times(std::timespec{1, 0}, std::timespec{1'700'000'000, 999});
    // With one time missing the call changes neither: the modification time stays at 1,700,000,000
    // seconds instead of becoming 2, and the access time stays 1, even through the later touch().
    file.set_times(std::nullopt, std::timespec{2, 0});
    EXPECT_EQ(mode_of("f"), 0644);
    EXPECT_EQ(at("deep/f").last_modified(), 1'700'000'000'000);
    // Only root may give a file away.
    if (geteuid() == 0) {
        file.set_owner(1, 1);
        EXPECT_EQ(at("deep/f").get_attributes().get_uid(), 1);
        EXPECT_EQ(at("f").get_attributes().get_uid(), 0);
    }

    file.touch();
    EXPECT_GT(file.last_modified(), 1'700'000'000'000);
    EXPECT_EQ(file.get_attributes().get_atime().tv_sec, 1);
}

TEST_F(File, ChangesALinkRatherThanItsTarget) {
    ZeltFile(folder.write("f")).set_mode(0644);
    const ZeltFile link(folder.make_link("link", "f"));
    link.set_mode(0600);
    link.set_times(std::timespec{5, 0}, std::timespec{7, 0});
    // last_modified() reads the link's own time, unlike length(), which gives the size of the
    // target.
    EXPECT_EQ(link.last_modified(), 7000);
    EXPECT_NE(at("f").last_modified(), 7000);
    EXPECT_EQ(mode_of("f"), 0644);
}

}  // namespace
}  // namespace zelt::io
