/*
 * Checks how directories are opened and spelled when their paths are longer than a system call
 * takes. The fixture builds a deep chain through descriptors and keeps both its full path and a
 * descriptor of its bottom, so that the result of opening by path can be compared by identity. The
 * other tests need no file system: they link Directory objects from the top down with
 * make_subdirectory() and check the paths read back, and that a very long chain can be released.
 */
#include "operation/remove/initiator/tree/directory.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "tests/support/temp_dir.h"

namespace test {
namespace {

using _kiv::driver::AccessStatus;
using _kiv::driver::remove::initiator::Directory;
using _kiv::driver::remove::initiator::identity_of;
using _kiv::driver::remove::initiator::make_subdirectory;
using _kiv::driver::remove::initiator::open_without_links;

/// A chain of directories whose path is longer than one system call takes, made one name at a time.
class LongPath : public testing::Test {
protected:
    // Fifty levels of 200 bytes each, slash included, make 10000 bytes, more than the 8192 of two
    // full PATH_MAX.
    static constexpr int kLevels = 50;
    const std::string level = std::string(199, 'd');

    LongPath() {
        zelt::Descriptor directory(::open(root.path().c_str(), O_PATH | O_DIRECTORY));
        path = root.path();
        for (int depth = 0; depth < kLevels; ++depth) {
            ::mkdirat(directory.get(), level.c_str(), 0700);
            directory.reset(::openat(directory.get(), level.c_str(), O_PATH | O_DIRECTORY));
            path += "/" + level;
        }
        bottom = std::move(directory);
    }
    ~LongPath() override {
        // The folder's own clean-up cannot reach so deep.
        std::vector<zelt::Descriptor> chain;
        chain.emplace_back(::open(root.path().c_str(), O_PATH | O_DIRECTORY));
        // O_NOFOLLOW stops the descent at a link that a test has put in place of a level. The
        // chain holds at most 50 descriptors, the root first, each standing above the name it is
        // to remove.
        while (chain.back() && chain.size() < std::size_t{kLevels})
            chain.emplace_back(::openat(chain.back().get(), level.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW));
        // A failed open leaves an empty descriptor at the end, which must not be used as a parent.
        if (!chain.back())
            chain.pop_back();
        // Works from the deepest level upwards, so each directory is empty when its turn comes.
        // The name is tried as a directory and then as a link or file, and the call that does not
        // fit just fails.
        while (!chain.empty()) {
            ::unlinkat(chain.back().get(), level.c_str(), AT_REMOVEDIR);
            ::unlinkat(chain.back().get(), level.c_str(), 0);
            chain.pop_back();
        }
    }

    TempDir root;
    std::string path;
    zelt::Descriptor bottom;
};

TEST_F(LongPath, OpensTheDirectoryItNamesAndNoneThroughALink) {
    ASSERT_GT(path.size(), std::size_t{2 * PATH_MAX});
    for (const int mode : {O_PATH, O_RDONLY}) {
        const zelt::Descriptor opened = open_without_links(path, mode);
        ASSERT_TRUE(opened) << std::strerror(errno);
        EXPECT_EQ(identity_of(opened.get()), identity_of(bottom.get()));
    }

    // Far below the first few thousand bytes, one directory is moved aside and a link to it takes its place.
    zelt::Descriptor above(::open(root.path().c_str(), O_PATH | O_DIRECTORY));
    for (int depth = 0; depth < kLevels - 10; ++depth)
        above.reset(::openat(above.get(), level.c_str(), O_PATH | O_DIRECTORY));
    const zelt::Descriptor top(::open(root.path().c_str(), O_PATH | O_DIRECTORY));
    ASSERT_EQ(::renameat(above.get(), level.c_str(), top.get(), "moved"), 0);
    // The link leads to the very directory that was moved, so following it would succeed. Only a
    // refusal of links makes the open fail.
    ASSERT_EQ(::symlinkat((root / "moved").c_str(), above.get(), level.c_str()), 0);
    const zelt::Descriptor misled = open_without_links(path, O_PATH);
    // Saved at once, since the expectation below may change errno.
    const int error = errno;
    EXPECT_FALSE(misled);
    EXPECT_EQ(error, ELOOP);
}

TEST(Directory, IsSpelledBelowItsTopAsItsNamesJoinedOneByOne) {
    struct Case {
        std::string real_path, path;
        std::vector<std::string> names;
        std::string spelled_real_path, spelled_path, prefix;
    };
    const Case cases[] = {
        {"/srv/t", "t", {}, "/srv/t", "t", "./"},
        {"/srv/t", "t", {"a"}, "/srv/t/a", "t/a", "./a/"},
        // Where the target was spelled with a slash at its end, or is the root, the slash is not doubled.
        {"/srv/t", "/home/t/", {"a", "bc", "d"}, "/srv/t/a/bc/d", "/home/t/a/bc/d", "./a/bc/d/"},
        {"/", "/", {"a", "b"}, "/a/b", "/a/b", "./a/b/"},
    };
    for (const Case& c : cases) {
        auto directory = std::make_shared<Directory>();
        directory->top_real_path = c.real_path;
        directory->top_path = c.path;
        // The parent is moved into its child, which then is what keeps it alive.
        for (const std::string& name : c.names)
            directory = make_subdirectory({std::move(directory), name, AccessStatus::kGranted});
        EXPECT_EQ(directory->get_real_path(), c.spelled_real_path);
        EXPECT_EQ(directory->get_path(), c.spelled_path);
        EXPECT_EQ(directory->get_prefix(), c.prefix);
        // The size has to agree with the text itself: "./a/bc/d/" gives 9.
        EXPECT_EQ(directory->get_prefix_size(), c.prefix.size());
    }
}

TEST(Directory, AChainOfAnyDepthIsLetGoWithoutRunningOutOfStack) {
    auto directory = std::make_shared<Directory>();
    for (int depth = 0; depth < 1'000'000; ++depth)
        directory = make_subdirectory({std::move(directory), "d", AccessStatus::kGranted});
    // Drops the last reference to a million levels, each held only by the one below. Destructors
    // that called one another level by level would overflow the stack here.
    directory.reset();
}

}  // namespace
}  // namespace test
