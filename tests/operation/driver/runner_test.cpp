#include "operation/driver/runner.h"

#include <functional>

#include <gmock/gmock.h>

#include "protocol/base/exception.h"
#include "tests/operation/driver/test_adapter.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"

namespace _kiv::driver {
namespace {

using testing::HasSubstr;

class Manager final : public KivdManager {
public:
    Manager() { load(); }

    void notify_begin() override {}
    void notify_completed() override {}
    void notify_failed(Reason) override {}
    bool on_module_finished(std::uint8_t, PerformCode code, KivdModuleState& state) override {
        state.set_run_state(RunState::kStopped);
        end = code;
        adapter.finish();
        return true;
    }

    test::Adapter adapter;
    std::atomic<PerformCode> end = PerformCode::kIdle;

private:
    void do_abort(Reason reason) override { adapter.offer_signal(reason); }
    void do_fail() override { adapter.no_more_msgs(); }
};

class Runner final : public KivdRunner {
public:
    Runner(Manager& manager, std::function<PerformCode()> work)
        : KivdRunner(manager, {"test::Runner", 1, "You have a security error during testing"}),
          work_(std::move(work)) {}

private:
    PerformCode step() override {
        const PerformCode code = work_();
        return code == PerformCode::kFinished ? finish() : code;
    }

    std::function<PerformCode()> work_;
};

TEST(Runner, WorksOnlyOnceTheManagerIsLoaded) {
    Manager manager;
    int steps = 0;
    Runner runner(manager, [&] { return ++steps < 3 ? PerformCode::kIdle : PerformCode::kFinished; });
    EXPECT_EQ(runner.perform(), PerformCode::kNotLoaded);
    EXPECT_THROW(manager.unload(), KivdException);

    runner.start();
    manager.loaded();
    runner.join();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(manager.end, PerformCode::kFinished);
    EXPECT_TRUE(runner.is_done() && runner.get_module_state().is_run_state_stopped());
    EXPECT_THROW(runner.get_module_state().set_run_state(RunState::kRunning), KivdException);
}

TEST(Runner, TurnsWhateverIsThrownIntoAnAbort) {
    const struct {
        std::function<PerformCode()> work;
        Reason reason;
        const char* logged;
    } cases[] = {
        {[]() -> PerformCode { throw KivdException("s", "lost", 0x9004); }, 0x9004, "test::Runner,  lost"},
        {[]() -> PerformCode { throw proto::KivpException("s", 0xBFF8); }, 0xBFF8, "test::Runner,  "},
        {[]() -> PerformCode { throw KivdException("s"); }, 0xFFFE, "test::Runner,  "},
        {[]() -> PerformCode { throw zelt::_rt::ZeltSecurityException("s"); }, 0xA003, "error during testing ("},
        {[]() -> PerformCode { throw std::runtime_error("foreign"); }, 0xFFFE, "foreign"},
        {[]() -> PerformCode { throw 1; }, 0xFFFE, "Unexpected something"},
    };
    for (const auto& [work, reason, logged] : cases) {
        const test::CapturedLog log;
        Manager manager;
        Runner runner(manager, work);
        manager.loaded();
        runner.start();
        runner.join();
        EXPECT_EQ(manager.get_result_reason(), reason);
        EXPECT_THAT(log.text(), HasSubstr(logged));
    }
}

TEST(Manager, QueuesTheSignalBeforeARunnerCanCloseTheAdapter) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        Manager manager;
        Runner runner(manager, [] { return PerformCode::kProgress; });
        manager.loaded();
        runner.start();
        EXPECT_TRUE(test::eventually([&] { return runner.is_running(); }));
        EXPECT_TRUE(manager.abort(reason::kApplicationAborted));
        runner.join();

        proto::msg::MessageSlots slots;
        manager.adapter.take_next_messages(slots);
        ASSERT_TRUE(slots[proto::msg::MessageKind::kSignal]);
        EXPECT_EQ(manager.end, PerformCode::kAborted);
    }
}

TEST(Manager, KeepsTheFirstReasonOfEachKind) {
    Manager manager;
    manager.fail(0);
    manager.set_result_reason_once(0);
    EXPECT_THROW(manager.abort(0), zelt::_rt::ZeltIllegalArgumentException);
    EXPECT_FALSE(manager.is_aborted() || manager.adapter.is_closed());

    EXPECT_TRUE(manager.abort(0x9FFD));
    EXPECT_FALSE(manager.abort(0xBFF9));
    EXPECT_EQ(manager.get_result_reason(), 0x9FFD);
    manager.set_fail_reason_once(0xA001);
    manager.fail(0xBFFC);
    EXPECT_EQ(manager.get_result_reason(), 0xA001);
    EXPECT_EQ(manager.get_local_reason(), 0xBFFC);
    EXPECT_TRUE(manager.adapter.is_closed());
}

TEST(Manager, AnAbortAfterBothFinsSpoilsNoResult) {
    Manager manager;
    manager.notify_fin_sent();
    manager.notify_fin_received();
    manager.abort(reason::kApplicationAborted);
    EXPECT_EQ(manager.get_result_reason(), reason::kNone);
}

}  // namespace
}  // namespace _kiv::driver
