#include "runtime/core/thread.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/sanitizers.h"
#include "tests/support/eventually.h"

namespace zelt::_rt {
namespace {

/// The kernel's count of this process's threads, which no bookkeeping of ours can get wrong.
std::size_t thread_count() {
    // A sanitizer starts a thread of its own along with the first other one, and keeps it.
    static const bool kSettled = [] {
        std::thread([] {}).join();
        return true;
    }();
    static_cast<void>(kSettled);
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

/// Whether every thread but the caller blocks `number`, as the kernel has it.
bool others_block(int number) {
    const std::string own = std::to_string(gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == own)
            continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line) && !line.starts_with("SigBlk:")) {
        }
        const unsigned long long blocked = std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16);
        if ((blocked & (1ULL << (number - 1))) == 0)
            return false;
    }
    return true;
}

/// Notes the thread object that it runs on and its signal mask, and holds its thread until it is let go.
class Held final : public ZeltRunnable {
public:
    explicit Held(std::shared_future<void> go) : go_(std::move(go)) {}

    void run() override {
        runs_on_ = &zelt_current_thread();
        pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
        running_ = true;
        go_.wait();
    }

    bool is_running() const { return running_; }
    const ZeltThread* runs_on() const { return runs_on_; }
    bool blocks(int number) const { return sigismember(&mask_, number) == 1; }

private:
    std::shared_future<void> go_;
    std::atomic<bool> running_ = false;
    const ZeltThread* runs_on_ = nullptr;
    sigset_t mask_{};
};

TEST(ThreadReserve, StartsTakeUpTheThreadsMadeAheadAndMakeTheirOwnBeyondThem) {
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &own, nullptr);
    const std::size_t before = thread_count();
    ZeltThread::reserve(2);
    ASSERT_TRUE(test::eventually([&] { return thread_count() == before + 2; }));
    // A signal for the process goes to the thread that waits for it, not to one that nobody runs yet.
    EXPECT_TRUE(others_block(SIGINT));

    std::promise<void> release;
    const std::shared_future<void> go = release.get_future().share();
    std::array<std::unique_ptr<Held>, 3> targets;
    std::array<std::unique_ptr<ZeltThread>, 3> threads;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        targets[i] = std::make_unique<Held>(go);
        threads[i] = ZeltThread::create(*targets[i], "held");
        threads[i]->start();
    }
    ASSERT_TRUE(test::eventually(
        [&] { return targets[0]->is_running() && targets[1]->is_running() && targets[2]->is_running(); }));
    EXPECT_EQ(thread_count(), before + 3);
    for (std::size_t i = 0; i < threads.size(); ++i) {
        EXPECT_EQ(targets[i]->runs_on(), threads[i].get()) << "thread " << i;
        EXPECT_NE(threads[i]->get_id(), 0U) << "thread " << i;
        EXPECT_TRUE(targets[i]->blocks(SIGUSR2) && !targets[i]->blocks(SIGINT)) << "thread " << i;
    }

    release.set_value();
    for (const auto& thread : threads)
        thread->join();
    EXPECT_TRUE(test::eventually([&] { return thread_count() == before; }));
}

TEST(ThreadReserve, KeepsNoMoreThanTwoRunsWaiting) {
    const std::size_t before = thread_count();
    ZeltThread::reserve(10);
    ZeltThread::reserve(10);
    ASSERT_TRUE(test::eventually([&] { return thread_count() == before + 16; }));

    // Each start takes one up, and each ends with its thread object.
    std::promise<void> release;
    release.set_value();
    const std::shared_future<void> go = release.get_future().share();
    std::vector<std::unique_ptr<Held>> targets;
    std::vector<std::unique_ptr<ZeltThread>> threads;
    for (int i = 0; i < 16; ++i) {
        targets.push_back(std::make_unique<Held>(go));
        threads.push_back(ZeltThread::create(*targets.back(), "taker"));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        thread->join();
    EXPECT_TRUE(test::eventually([&] { return thread_count() == before; }));
}

TEST(ThreadReserve, LeavesAForkedChildToMakeItsOwnThreads) {
    if (kThreadSanitizer)
        GTEST_SKIP() << "ThreadSanitizer refuses to start a thread in the child of a process with threads.";
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's allocator may be locked in the child by a thread that the child lacks.";
    const std::size_t before = thread_count();
    ZeltThread::reserve(1);
    ASSERT_TRUE(test::eventually([&] { return thread_count() == before + 1; }));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::promise<void> release;
        release.set_value();
        Held target(release.get_future().share());
        const auto thread = ZeltThread::create(target, "child");
        thread->start();
        thread->join();
        _exit(target.is_running() ? 0 : 1);
    }
    int status = 0;
    const bool ended = test::eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the child's thread never ran";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ThreadReserve, LeavesAChildForkedWhileAnotherThreadReservesToMakeItsOwnThreads) {
    if (kThreadSanitizer || kAddressSanitizer)
        GTEST_SKIP() << "A sanitizer may hold a lock of its own in the child, as above.";
    std::promise<void> release;
    release.set_value();
    const std::shared_future<void> go = release.get_future().share();
    // Another thread makes and takes up reserved threads all along, so that some forks come while it holds the
    // reserve's lock.
    std::atomic<bool> stop = false;
    // Set up first, as a process's first start of a thread does, and here on this thread: a fork while another thread
    // is in the middle of that set-up is no case of this one.
    {
        Held first(go);
        const auto thread = ZeltThread::create(first, "first");
        thread->start();
        thread->join();
    }
    std::thread churn([&] {
        while (!stop) {
            ZeltThread::reserve(1);
            Held target(go);
            const auto thread = ZeltThread::create(target, "churn");
            thread->start();
            thread->join();
        }
    });
    bool all_ran = true;
    for (int round = 0; round < 200 && all_ran; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Held target(go);
            const auto thread = ZeltThread::create(target, "child");
            thread->start();
            thread->join();
            _exit(target.is_running() ? 0 : 1);
        }
        int status = 0;
        all_ran = test::eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
        if (!all_ran) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_TRUE(all_ran) << "the child's thread never ran, round " << round;
    }
    stop = true;
    churn.join();
}

}  // namespace
}  // namespace zelt::_rt
