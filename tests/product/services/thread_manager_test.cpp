#include "product/services/thread_manager.h"

#include <atomic>
#include <functional>
#include <latch>

#include <gmock/gmock.h>

#include "runtime/core/exception.h"
#include "tests/support/captured_log.h"

namespace {

using _kiv::util::KivuThreadManager;
using testing::HasSubstr;

/// Longer than the test may run, so only a wake-up ends it.
constexpr std::chrono::hours kForever{1};

struct Work : zelt::_rt::ZeltRunnable {
    explicit Work(std::function<void()> action) : body(std::move(action)) {}
    void run() override { body(); }
    std::function<void()> body;
};

TEST(ThreadManager, StopEndsASleepAndAWait) {
    KivuThreadManager sleeper;
    KivuThreadManager waiter;
    std::latch running(2);
    bool slept = true;
    bool ready = true;
    Work sleep([&] {
        running.count_down();
        slept = sleeper.sleep_for(kForever);
    });
    Work wait([&] {
        std::mutex mutex;
        std::condition_variable_any condition;
        std::unique_lock lock(mutex);
        running.count_down();
        ready = waiter.wait_for(condition, lock, kForever, [] { return false; });
    });

    sleeper.start(sleep, "sleeper");
    waiter.start(wait, "waiter");
    running.wait();
    sleeper.teardown();
    waiter.teardown();

    EXPECT_FALSE(slept);
    EXPECT_FALSE(ready);
}

TEST(ThreadManager, EveryJoinerReturnsOnlyOnceTheThreadHasEnded) {
    KivuThreadManager manager;
    std::atomic<bool> ended = false;
    Work work([&] {
        manager.join();  // Its own join must neither block nor count.
        manager.sleep_for(kForever);
        ended = true;
    });
    manager.start(work, "work");

    std::vector<std::jthread> joiners;
    for (int i = 0; i < 4; ++i) {
        joiners.emplace_back([&] {
            manager.join();
            EXPECT_TRUE(ended);
        });
    }
    manager.stop();
}

TEST(ThreadManager, AJoinThatRacesTheStartLosesNoThread) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> ran = false;
        Work work([&] { ran = true; });
        KivuThreadManager manager;
        const std::jthread joiner([&] {
            while (!ran)
                manager.join();
        });
        manager.start(work, "work");
        manager.join();
        ASSERT_TRUE(ran);
    }
}

TEST(ThreadManager, RunsOneThreadAndIgnoresAStopOutsideItsLife) {
    Work work([] {});
    KivuThreadManager manager;
    manager.teardown();
    manager.start(work, "work");
    manager.join();
    manager.stop();

    EXPECT_FALSE(manager.is_stop_requested());
    EXPECT_THROW(manager.start(work, "again"), zelt::_rt::ZeltIllegalStateException);
}

TEST(ThreadManager, DestructorWarnsAndJoinsAThreadThatWasLeftRunning) {
    const test::CapturedLog log;
    std::stop_token stop;
    Work work([&] {
        while (!stop.stop_requested())
            std::this_thread::yield();
    });
    {
        KivuThreadManager manager;
        stop = manager.get_stop_token();
        manager.start(work, "forgotten");
    }
    EXPECT_THAT(log.text(), HasSubstr("Unexpected hang up might happen"));
}

}  // namespace
