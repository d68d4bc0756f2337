/*
 * Checks what the runtime makes of system services: threads, file modes, the terminal, descriptors
 * sent over sockets, random numbers, accounts and a change of identity. Where a test alters state
 * of the whole process, such as the umask, the default thread attributes or the user ID, it does
 * so in a child process and judges that by exit status or output. The account test runs itself
 * again under a made-up user database instead.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <set>

#include <gmock/gmock.h>

#include "runtime/core/exception.h"
#include "runtime/core/std/descriptors.h"
#include "runtime/core/std/files.h"
#include "runtime/core/std/random.h"
#include "runtime/core/std/terminal.h"
#include "runtime/core/std/users.h"
#include "runtime/core/system.h"
#include "runtime/core/thread.h"
#include "runtime/core/user_security_context.h"
#include "tests/support/accounts.h"
#include "tests/support/standard_input.h"
#include "tests/support/temp_dir.h"

namespace zelt::_rt {
namespace {

TEST(Thread, KnowsItselfAndItsCreator) {
    struct : ZeltRunnable {
        void run() override { seen = &zelt_current_thread(); }
        ZeltThread* seen = nullptr;
    } work;
    ZeltThreadGroup group("group");
    const auto thread = ZeltThread::create(group, work, "worker");
    // Never started: a thread belongs to its group from creation on.
    const auto sibling = ZeltThread::create(group, work);
    // The ID is 0 until the thread starts, and stays readable after the join.
    EXPECT_EQ(thread->get_id(), 0u);

    thread->start();
    thread->join();
    EXPECT_EQ(work.seen, thread.get());
    EXPECT_NE(thread->get_id(), 0u);
    EXPECT_EQ(thread->get_impl().get_creator_thread(), &zelt_current_thread());
    EXPECT_TRUE(group.contains(*thread) && group.contains(*sibling));
    // A thread that waited for its own end would wait for ever, so the call throws.
    EXPECT_THROW(zelt_current_thread().join(), ZeltRuntimeException);
}

TEST(Thread, SaysInItsOwnTermsThatTheSystemHasNoThreadToGive) {
    // Default thread attributes hold for the whole process, hence the child. Its exit status
    // carries the error code out, or 0 if the thread did start.
    test::Process child([] {
        // No address space holds a stack of 32 TiB.
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, std::size_t{1} << 45);
        pthread_setattr_default_np(&huge);
        struct : ZeltRunnable {
            void run() override {}
        } work;
        try {
            ZeltThread::create(work)->start();
        } catch (const ZeltStdException& refusal) {
            return refusal.get_error_code();
        }
        return 0;
    });
    EXPECT_EQ(child.wait().status, EAGAIN);
}

TEST(Umask, IsAnOctalTextAndNothingElse) {
    // Leading zeros do not change the value, but a fifth digit, a blank, a trailing letter, the
    // digit 8 or an empty text is refused rather than read in part.
    for (const char* text : {"0022", "022", "22"})
        EXPECT_EQ(validate_umask(text), 022u) << text;
    for (const char* text : {"00022", " 22", "022x", "8", ""})
        EXPECT_FALSE(validate_umask(text)) << text;
}

TEST(CreationMasks, ApplyToFilesStreamsAndDirectories) {
    const test::TempDir dir;
    test::Process child([&] {
        umask(0);
        // The first mask is for files, the second for directories: 0640 without 077 is 0600, the
        // 0666 usual for fopen becomes 0600 too, and 0777 without 027 is 0750. The umask is
        // cleared before, so that these masks alone decide.
        zelt_set_file_modes(077, 027);
        close(zelt_open((dir / "file").c_str(), O_CREAT, 0640));
        std::fclose(zelt_fopen((dir / "stream").c_str(), "a"));
        zelt_mkdir((dir / "folder").c_str(), 0777);
        // "x" without r, w or a before it is no mode, so the errno that becomes the exit status is
        // EINVAL.
        return zelt_fopen((dir / "stream").c_str(), "x") ? 0 : errno;
    });
    EXPECT_EQ(child.wait().status, EINVAL);
    EXPECT_EQ(test::shell("stat -c %a file stream folder", dir.path()), "600\n600\n750\n");
}

TEST(Terminal, TheTailOfALongLineAnswersNothing) {
    // The limit of 3 keeps "noo" and drops "ooy" with its line end; left in the input, that tail
    // would answer the next question. The empty line answers it instead. "last" counts without a
    // newline, and after it there is no answer.
    test::StandardInput input("nooooy\n\nlast");
    input.close();
    EXPECT_EQ(zelt_read_password_noecho(3).view(), "noo");
    EXPECT_EQ(zelt_read_answer(3)->view(), "");
    EXPECT_EQ(zelt_read_answer(9)->view(), "last");
    EXPECT_FALSE(zelt_read_answer(9));
}

TEST(Terminal, HalfAnAnswerIsNoneOnceTheQuestionIsWithdrawn) {
    // The input stays open after a "y" without a newline, so the line is not finished when the
    // callback turns true on its third call.
    const test::StandardInput input("y");
    int asked = 0;
    EXPECT_FALSE(zelt_read_answer(9, [&] { return ++asked > 2; }));
}

// Another thread ends the run just after the check, and says so on the console before the question is shown.
TEST(Terminal, AQuestionCancelledOnTheWayToTheConsoleIsNotShown) {
    bool ended = false;
    // The first call answers false and ends the run, later ones answer true. A single check up
    // front would therefore miss the cancellation.
    const auto cancelled = [&] {
        const bool seen = ended;
        ended = true;
        zelt_end_question_line();
        return seen;
    };
    EXPECT_FALSE(zelt_show_question("Remove file : a ? [yes/no] ", cancelled));
}

TEST(Descriptors, TravelOverASocket) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    Descriptor sender(ends[0]), receiver(ends[1]), received;
    const test::TempDir dir;
    const Descriptor file(zelt_open((dir / "file").c_str(), O_WRONLY | O_CREAT, 0600));

    ASSERT_EQ(zelt_send_fd(sender.get(), file.get()), 1);
    write_all(sender.get(), bytes_of("x"));
    // What was sent stays readable after the close: the message with the descriptor, then the
    // plain "x", then the end of the stream. The three receives meet them in this order.
    sender.reset();
    ASSERT_EQ(zelt_recv_fd(receiver.get(), received), ZeltRecvFdResult::kReceived);
    write_all(received.get(), bytes_of("through"));
    EXPECT_EQ(dir.read("file"), "through");
    EXPECT_EQ(zelt_recv_fd(receiver.get(), received), ZeltRecvFdResult::kNoControlMessage);
    EXPECT_EQ(zelt_recv_fd(receiver.get(), received), ZeltRecvFdResult::kPeerClosed);
}

TEST(Random, DoesNotFollowTheClock) {
    std::set<std::uint32_t> values;
    for (std::uint32_t i = 0, value = 0; i < 1000; ++i) {
        ASSERT_EQ(zelt_random_u32(value), 0);
        values.insert(value);
    }
    // Among 2^32 values, 1000 draws repeat one with a chance of about 1 in 8600, so 990 leaves
    // ample room.
    EXPECT_GT(values.size(), 990u);
}

TEST(Users, TheDatabaseComesBeforeTheEnvironment) {
    // The group's entry grows beyond 30'000 characters, too long for a small fixed lookup buffer.
    std::string crowd = "crowd:x:4321:member";
    for (int i = 0; i < 3000; ++i)
        crowd += ",member" + std::to_string(i);
    if (test::rerun_with({.users = {test::own_account("alice", "/home/alice")}, .groups = {crowd}},
                         {"HOME=/tmp/h", "USER=Bob"}))
        return;

    EXPECT_EQ(ZeltSystem::get_user_name(), "alice");
    EXPECT_EQ(ZeltSystem::get_home_directory(), "/home/alice");
    // The database has no bob, but USER=Bob matches him apart from case, so HOME answers. For
    // carol neither source does.
    EXPECT_EQ(ZeltSystem::get_home_directory("bob"), "/tmp/h");
    EXPECT_EQ(ZeltSystem::get_home_directory("carol"), "");
    // Cut at its NUL, this name would be that of an existing account. The whole name counts, so it
    // is unknown.
    EXPECT_EQ(zelt_user_name_exists(std::string("alice\0x", 7)), ZeltExistence::kNo);
    EXPECT_EQ(zelt_get_group_name_by_gid_2(4321).value(), "crowd");
    EXPECT_EQ(zelt_get_gid_by_group_name("crowd").value(), 4321u);
    const auto cut = zelt_get_gid_by_group_name(std::string("crowd\0x", 7));
    // A group that is not found gives no value, yet is not marked as a failed lookup.
    EXPECT_FALSE(cut || cut.failed);
    EXPECT_EQ(zelt_gid_exists(4322), ZeltExistence::kNo);
}

TEST(UserSecurityContext, SwitchesTheIdentityOrSaysThatItCannot) {
    test::Process child([] {
        const gid_t groups[] = {4001, 4002};
        try {
            ZeltUserSecurityContext::create(4000, 4003, groups)->clone()->apply();
            std::printf("%u %u %d", geteuid(), getegid(), getgroups(0, nullptr));
        } catch (const ZeltSecurityException& refusal) {
            std::printf("%s", refusal.get_message().c_str());
        }
        return 0;
    });
    // Without root the refusal names the group, because that is switched before the user: a
    // process that had given up root first could no longer change it.
    EXPECT_EQ(child.wait().out, geteuid() == 0 ? "4000 4003 2" : "Not available to change effective GID.");
}

}  // namespace
}  // namespace zelt::_rt
