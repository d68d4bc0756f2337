/*
 * Checks which paths the document roots let a client delete or read. The fixture builds a small
 * tree with sibling folders and links that lead into, out of and around the root, then asks about
 * paths in three forms. One test holds the answers against the kernel's own view of which
 * directory lies in which. Others cover links that change after a root was added, several roots
 * with different rights, the logged form of a path, and the case of no roots at all.
 */
#include "operation/driver/files/document_roots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "runtime/core/descriptor.h"
#include "tests/support/captured_log.h"
#include "tests/support/hostile_name.h"
#include "tests/support/temp_dir.h"

namespace _kiv::driver {
namespace {

using namespace std::string_literals;
using _rt::KivFile;
using enum AccessStatus;
using enum PathForm;

constexpr AccessRights kRemovable{.read = true, .remove = true};
// A delete below such a root gives kDenied, which tells it apart from kOutsideRoots for a path
// that no root covers.
constexpr AccessRights kReadOnly{.read = true};

class DocumentRoots : public testing::Test {
protected:
    DocumentRoots() {
        folder.write("root/sub/file");
        // The name begins with that of the root, so a comparison of bare text would take this
        // folder for a part of it.
        folder.write("root2/file");
        folder.write("outside/deep/file");
        folder.make_link("root/out", folder / "outside/deep");
        // Leads to the folder that holds the root, so "root/up/root2" is really the sibling root2.
        folder.make_link("root/up", "..");
        folder.make_link("root/dangling", "nowhere");
        folder.make_link("root/loop", "loop");
        folder.make_link("outside/in", folder / "root/sub");
        // Comes after the tree is built, because a root's real path is settled when it is added.
        roots.add({"main", folder / "root", kRemovable});
    }

    AccessStatus check(const std::string& name, PathForm form = kEntry) const {
        return roots.check_access(KivFile(folder / name), AccessType::kDelete, form);
    }

    test::TempDir folder;
    KivdDocumentRoots roots;
};

TEST_F(DocumentRoots, JudgeEachFormOfAPath) {
    // An entry is judged by its resolved parent and its own name, a canonical path by where it
    // finally leads, and a normalized one by its text alone. For example, "root/out/../deep" reads
    // as "root/deep" and is in, but the link takes it to "outside/deep", which is out. A canonical
    // path must also exist, so "root/missing" is out in that form only.
    constexpr AccessStatus kIn = kGranted;
    constexpr AccessStatus kOut = kOutsideRoots;
    const struct {
        // A std::string, so that the names with the s suffix keep their zero byte and what follows
        // it; a plain literal would end there.
        std::string name;
        AccessStatus entry, canonical, normalized;
    } cases[] = {
        {"root", kIn, kIn, kIn},
        {"root/", kIn, kIn, kIn},
        {"root//sub/./file", kIn, kIn, kIn},
        {"outside/../root/sub", kIn, kIn, kIn},
        {"root/..name", kIn, kOut, kIn},
        {"root/missing", kIn, kOut, kIn},
        {"root2", kOut, kOut, kOut},
        {"root2/file", kOut, kOut, kOut},
        {"root/..", kOut, kOut, kOut},
        {"root/../root2/file", kOut, kOut, kOut},
        {"root/sub/../../outside", kOut, kOut, kOut},
        // A link belongs where it lies, and what is reached through it where that lies.
        {"root/out", kIn, kOut, kIn},
        {"root/dangling", kIn, kOut, kIn},
        {"root/out/", kOut, kOut, kIn},
        {"root/out/.", kOut, kOut, kIn},
        {"root/out/file", kOut, kOut, kIn},
        {"root/out/../deep", kOut, kOut, kIn},
        {"root/up/root2", kOut, kOut, kIn},
        {"outside/in", kOut, kIn, kOut},
        {"outside/in/file", kIn, kIn, kOut},
        // What cannot be resolved is not taken at its word.
        {"root/missing/../sub", kOut, kOut, kIn},
        {"root/loop/file", kOut, kOut, kIn},
        {"root/sub/file/x", kOut, kOut, kIn},
        {"outside\0/../root/sub"s, kOut, kOut, kOut},
        {"root/..\0x"s, kOut, kOut, kOut},
    };
    for (const auto& [name, entry, canonical, normalized] : cases) {
        EXPECT_EQ(check(name, kEntry), entry) << name;
        EXPECT_EQ(check(name, kCanonical), canonical) << name;
        EXPECT_EQ(check(name, kNormalized), normalized) << name;
    }
}

/// The kernel's opinion, by inodes alone: whether the directory is the root or has it among its ancestors.
bool lies_in(const std::string& directory, const std::string& root) {
    struct stat wanted {
    }, here{}, before{};
    stat(root.c_str(), &wanted);
    // Climbs by opening ".." from the directory itself, so links in the path count only on the way
    // in. If the path cannot be opened, fstat fails at once and the answer is false.
    for (zelt::Descriptor at(open(directory.c_str(), O_PATH | O_DIRECTORY)); fstat(at.get(), &here) == 0;
         at.reset(openat(at.get(), "..", O_PATH))) {
        // Inode numbers are unique only within one file system, so the device has to match too.
        if (here.st_dev == wanted.st_dev && here.st_ino == wanted.st_ino)
            return true;
        // The parent of the top directory is itself. Meeting the same directory twice means that
        // the climb is over.
        if (here.st_dev == before.st_dev && here.st_ino == before.st_ino)
            break;
        before = here;
    }
    return false;
}

TEST_F(DocumentRoots, AgreeWithTheKernelOnEveryShortPath) {
    std::vector<std::string> directories{""};
    int granted = 0;
    // Goes breadth first: every path taken from the list is extended by each of the 11 names. The
    // list passes 15,000 after 1,364 turns, which covers all paths of up to three names and many
    // of four.
    for (std::size_t next = 0; directories.size() < 15'000; ++next) {
        for (const char* name : {"root", "root2", "outside", "sub", "deep", "out", "up", "in", "..", ".", ""}) {
            const std::string directory = directories.emplace_back(directories[next] + name + "/");
            const bool inside = lies_in(folder / directory, folder / "root");
            // The victim need not exist, since an entry is judged by its parent. A directory that
            // does not resolve must not be granted either.
            ASSERT_EQ(check(directory + "victim") == kGranted, inside) << directory;
            granted += inside;
        }
    }
    // Keeps the comparison from passing merely because nearly everything was outside.
    EXPECT_GT(granted, 100);
}

TEST_F(DocumentRoots, AreThemselvesResolvedOnce) {
    roots.clear();
    // The root is given through a link and stands for root/sub, where the link leads at this
    // moment.
    roots.add({"linked", folder / "outside/in/", kRemovable});
    roots.add({"missing", folder / "later", kRemovable});
    EXPECT_EQ(check("root/sub/file"), kGranted);
    // The link itself lies in outside, which is no root, though what is reached through it is
    // covered.
    EXPECT_EQ(check("outside/in"), kOutsideRoots);

    // Removes the link and not the folder behind it. Both names then lead to root2, and neither
    // root may follow them there: the first stays root/sub, the second stays unresolved.
    ASSERT_EQ(std::remove((folder / "outside/in").c_str()), 0);
    folder.make_link("outside/in", folder / "root2");
    folder.make_link("later", folder / "root2");
    EXPECT_EQ(check("outside/in/file"), kOutsideRoots);
    EXPECT_EQ(check("later/file"), kOutsideRoots);
}

TEST_F(DocumentRoots, GrantWhenAnyRootDoes) {
    roots.add({"nested", folder / "root/sub", kReadOnly});
    roots.add({"other", folder / "root2", kReadOnly});
    roots.add({"last", folder / "outside/deep", kRemovable});
    // The nearer root allows no removal, but the outer one does, and one grant is enough.
    EXPECT_EQ(check("root/sub/file"), kGranted);
    EXPECT_EQ(check("root2/file"), kDenied);
    EXPECT_EQ(roots.check_access(KivFile(folder / "root2/file"), AccessType::kRead, kEntry), kGranted);

    const auto same = [&](const char* first, const char* second) {
        return roots.check_same_root(KivFile(folder / first), KivFile(folder / second), kEntry);
    };
    // The two paths lie under different roots, and that is no obstacle as long as each root allows
    // removal.
    EXPECT_EQ(same("root/a", "outside/deep/b"), kGranted);
    EXPECT_EQ(same("root/a", "root2/b"), kDenied);
    EXPECT_EQ(same("root/a", "outside/b"), kOutsideRoots);
}

TEST_F(DocumentRoots, TellWhichDirectoriesLeadToThem) {
    // The real path is needed, since the temporary folder may itself be reached through a link.
    const std::string root = *roots.begin()->get_real_path();
    EXPECT_TRUE(roots.leads_to_root("/"));
    EXPECT_TRUE(roots.leads_to_root(root.substr(0, root.rfind('/'))));
    // Only directories above a root lead to it, not the root itself. The next case cuts off its
    // last letter: a prefix of the text, but no parent.
    EXPECT_FALSE(roots.leads_to_root(root));
    EXPECT_FALSE(roots.leads_to_root(root.substr(0, root.size() - 1)));
    EXPECT_FALSE(roots.leads_to_root(""));
    EXPECT_EQ(roots.check_real_path(root + "/x", AccessType::kDelete), kGranted);
    // Without a slash in between this is a sibling whose name merely starts like the root's.
    EXPECT_EQ(roots.check_real_path(root + "x", AccessType::kDelete), kOutsideRoots);
}

// A path may hold any name that a client sends, or that anybody who may write below the root gives an entry.
TEST_F(DocumentRoots, LogThePathsThatTheyJudgeInTheOneEscapedForm) {
    const std::string name = "root/sub/" + test::kHostileName;
    folder.write(name);
    const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
    for (const PathForm form : {kNormalized, kCanonical})
        EXPECT_EQ(check(name, form), kGranted);
    const std::string shown = "/sub/" + test::kHostileNameShown;
    // The normalized line shows the root as it was given, the canonical one its real path. The
    // hostile part must look the same in both.
    EXPECT_TRUE(test::is_logged_escaped(log.text(), "included_in normalized " + folder / "root" + shown));
    EXPECT_TRUE(
        test::is_logged_escaped(log.text(), "included_in canonical " + *roots.begin()->get_real_path() + shown));
}

TEST_F(DocumentRoots, CoverEverythingWhenThereIsNoneOrTheTopOne) {
    EXPECT_THROW(KivdDocumentRoot("relative", "root"), zelt::_rt::ZeltIllegalArgumentException);
    roots.clear();
    // An empty list of roots restricts nothing, so clearing it opens every path, even one that
    // does not exist.
    EXPECT_EQ(check("missing/x"), kGranted);
    roots.add({"top", "/", kRemovable});
    for (const PathForm form : {kEntry, kCanonical, kNormalized}) {
        // The parent of the top directory is the top itself, so this path cannot climb out of the
        // root.
        EXPECT_EQ(roots.check_access(KivFile("/.."), AccessType::kDelete, form), kGranted);
        EXPECT_EQ(roots.check_access(KivFile("/etc"), AccessType::kDelete, form), kGranted);
        // An empty path names nothing and is refused even when the root is the whole file system.
        EXPECT_EQ(roots.check_access(KivFile(""), AccessType::kDelete, form), kOutsideRoots);
    }
}

}  // namespace
}  // namespace _kiv::driver
