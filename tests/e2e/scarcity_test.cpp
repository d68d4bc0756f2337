// Both programs on a machine that has run out of something: threads and processes, descriptors, memory.

#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "runtime/core/sanitizers.h"
#include "tests/e2e/fixture.h"
#include "tests/support/small_disk.h"

namespace test {
namespace {

using testing::AllOf;
using testing::AnyOf;
using testing::Eq;
using testing::HasSubstr;
using testing::Not;

constexpr int kSessionNotSetUp = 91;
constexpr int kNoConnection = 71;

/// Accounts that nothing else runs as, so that the processes and threads counted against a limit are those of the
/// program under test. Each test has its own, since tests run side by side.
constexpr int kServerAccount = 4013;
constexpr int kClientAccount = 4014;

class ScarceThreads : public EndToEnd {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "It takes root to run a program as an account of its own.";
        // Their runtimes make threads of their own, as for the leak check at the exit, which the limits refuse.
        if (zelt::kAddressSanitizer || zelt::kThreadSanitizer)
            GTEST_SKIP() << "A sanitizer's runtime needs threads of its own.";
    }

    /// Runs a command as the counted account, with at most `count` processes and threads for it and its children.
    Words with_at_most(int count) const {
        return {"prlimit",
                "--nproc=" + std::to_string(count),
                "setpriv",
                "--reuid=" + account_,
                "--regid=" + account_,
                "--clear-groups"};
    }

    void give_to_counted_account(const std::string& paths) {
        shell("chown -R " + account_ + ":" + account_ + " " + paths);
    }

    std::string account_;

    void make_tree() {
        tree.write("d/a");
        tree.write("d/e/b");
    }
};

// The workers are processes and a session's stages are threads: each limit takes one of them away at another phase,
// from the first worker to the last thread of a remove.
TEST_F(ScarceThreads, ASessionThatCannotHaveAThreadEndsAndTheServerServesOn) {
    account_ = std::to_string(kServerAccount);
    const std::string key = with_public_half(pki.rsa_key());
    give_to_counted_account(key + " " + key + ".pub " + tree.path());
    for (int count = 6; count <= 20; ++count) {
        SCOPED_TRACE("at most " + std::to_string(count) + " processes and threads");
        make_tree();
        give_to_counted_account(tree / "d");
        server_launcher = with_at_most(count);
        start_server();

        const Outcome outcome = kdel({"-R", at("d")});
        EXPECT_THAT(outcome.status, AnyOf(Eq(0), Eq(kSessionNotSetUp))) << outcome.out << outcome.err;
        EXPECT_TRUE(is_truthful(outcome, "d"));
        // Whatever became of that session, the next is answered.
        EXPECT_THAT(kdel({"-R", at("d")}).status, Not(kNoConnection));
        stop_server();
        if (HasFailure())
            break;
    }
}

TEST_F(ScarceThreads, ARunThatCannotHaveAThreadEndsAndSaysWhy) {
    account_ = std::to_string(kClientAccount);
    start_server();
    home.write(".kiv/id_rsa", read_file(pki.rsa_key()));
    give_to_counted_account(home.path() + " " + work.path());
    // The user database has no entry for the account, so these say who it is.
    const Words as_counted = environment + Words{"HOME=" + home.path(), "USER=alice"};
    for (int count = 1; count <= 12; ++count) {
        SCOPED_TRACE("at most " + std::to_string(count) + " threads");
        make_tree();
        Process process(with_at_most(count) + Words{program("kdel"), "-R", at("d")},
                        {.directory = work.path(), .environment = as_counted});
        process.close_input();
        const Outcome outcome = process.wait();

        EXPECT_TRUE(is_truthful(outcome, "d"));
        if (outcome.status != 0) {
            EXPECT_EQ(outcome.status, kSessionNotSetUp) << outcome.out << outcome.err;
            EXPECT_THAT(outcome.out, HasSubstr("Resource temporarily unavailable"));
        }
        if (HasFailure())
            break;
    }
}

class FullDisk : public EndToEnd {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "It takes root to mount a file system.";
        disk_.emplace(work.make_dir("disk"));
        ASSERT_TRUE(disk_->mounted()) << std::strerror(errno);
        // What is left is too little for a line: the files can be made, and take nothing.
        shell("dd if=/dev/zero of=disk/fill bs=1k count=8 2>/dev/null || true", work.path());
    }

private:
    std::optional<SmallDisk> disk_;
};

TEST_F(FullDisk, StatisticsThatCannotBeWrittenAreSaidToBeLostAndTheRunGoesOn) {
    tree.write("d/a");
    const Outcome outcome = kdel({"-R", "--stat-log-file=disk/st", "--config-option=TransportStatLog yes", at("d")});
    EXPECT_TRUE(succeeded(outcome));
    EXPECT_FALSE(tree.has("d"));
    const std::string lost = "was failed: No space left on device";
    EXPECT_THAT(outcome.out,
                AllOf(HasSubstr("disk/st.application " + lost), HasSubstr("disk/st.transport.tcp " + lost)));
}

}  // namespace
}  // namespace test
