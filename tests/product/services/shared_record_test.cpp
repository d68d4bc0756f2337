#include "product/services/shared_record.h"

#include <unistd.h>

#include <csignal>
#include <future>

#include <gmock/gmock.h>

#include "product/services/ipc/utility.h"
#include "product/services/memory_manager.h"
#include "runtime/core/exception.h"
#include "runtime/core/sanitizers.h"
#include "tests/support/captured_log.h"
#include "tests/support/process.h"
#include "tests/support/thrown.h"

namespace {

using _kiv::_rt::KivMemoryManager;
using _kiv::_rt::ProcessRole;
using _kiv::_rt::SharedRecord;
using _kiv::_rt::SharedRecordKind;
using _kiv::ipc::KivInterProcessUtility;
using testing::EndsWith;
using testing::HasSubstr;
using testing::MatchesRegex;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr ProcessRole kPrimary{.multi_process = true, .primary = true};
constexpr ProcessRole kSecondary{.multi_process = true, .primary = false};

struct Counter {
    std::uint32_t ref;
    int value;
};

class SharedCounter : public testing::Test {
protected:
    SharedRecordKind kind_{.source = "test", .base_name = "/kiv_test", .replaced = "replaced", .failed = "failed %s"};
    SharedRecord<Counter> record_{kind_};
};

bool segment_exists(const std::string& name) {
    return access(("/dev/shm" + name).c_str(), F_OK) == 0;
}

TEST(SharedName, IsDrawnByTheCreatorAndCheckedByTheOthers) {
    const auto make = KivInterProcessUtility::make_shared_name;
    EXPECT_THAT(make("", "/base", true), MatchesRegex("/base_[0-9A-F]{32}"));
    EXPECT_NE(make("", "/base", true), make("", "/base", true));
    EXPECT_EQ(make("/BASE_1", "/base", false), "");
    EXPECT_THROW(make("/base", "/base", true), ZeltIllegalArgumentException);
    EXPECT_THROW(make("/bas", "/base", false), ZeltIllegalArgumentException);
}

TEST_F(SharedCounter, AForkedProcessJoinsAndTheLastToLeaveUnlinks) {
    record_.setup(kPrimary, {.ref = 0, .value = 40});
    const std::string name = kind_.current_name;

    test::Process child([&] {
        record_.setup(kSecondary, {.ref = 0, .value = -1});
        const auto count = static_cast<int>(record_.lock()->ref);
        record_.lock()->value += 2;
        record_.teardown();
        return count;
    });
    EXPECT_EQ(child.wait().status, 2);
    EXPECT_EQ(record_.lock()->value, 42);
    EXPECT_EQ(record_.lock()->ref, 1U);
    EXPECT_TRUE(segment_exists(name));

    record_.teardown();
    EXPECT_FALSE(record_.lock());
    EXPECT_FALSE(segment_exists(name));
}

TEST_F(SharedCounter, JoiningNeedsANameAndASoundCount) {
    SharedRecord<Counter> other(kind_);
    EXPECT_THROW(other.setup(kSecondary), zelt::_rt::ZeltIllegalStateException);

    record_.setup(kPrimary);
    record_.lock()->ref = 0xFFFFFFFF;
    EXPECT_THROW(other.setup(kSecondary), zelt::_rt::ZeltStdException);
    EXPECT_FALSE(other.lock());
    record_.lock()->ref = 1;
    record_.teardown();
}

TEST_F(SharedCounter, AWaitSurvivesAProcessThatDiesHoldingTheLock) {
    if (zelt::kThreadSanitizer)
        GTEST_SKIP() << "ThreadSanitizer loses track of a mutex that a wait inherits from a dead process.";
    record_.setup(kPrimary);
    test::Process child([&] {
        for (;;) {
            // It gets the lock with this value only while the parent waits.
            if (const auto counter = record_.lock(); counter->value == 1) {
                counter->value = 2;
                return raise(SIGKILL);
            }
        }
    });
    {
        const auto counter = record_.lock();
        counter->value = 1;
        while (counter->value != 2)
            counter.wait_for(std::chrono::milliseconds(16));
    }
    EXPECT_EQ(record_.lock()->value, 2);
    record_.teardown();
}

class MemoryBudget : public testing::TestWithParam<ProcessRole> {
protected:
    void TearDown() override { manager_.teardown(); }

    KivMemoryManager manager_{100, GetParam()};
};

TEST_P(MemoryBudget, AdmitsRequestsWhileTheTotalIsBelowTheLimit) {
    const test::CapturedLog log;
    void* const first = manager_.try_allocate(60).value();
    ASSERT_TRUE(manager_.try_allocate(60).value());
    EXPECT_EQ(manager_.try_allocate(1), std::nullopt);

    manager_.free(first);
    manager_.free(first);
    EXPECT_THAT(log.text(), HasSubstr("might be already released."));
    EXPECT_NE(manager_.allocate(40), nullptr);
    EXPECT_EQ(manager_.try_allocate(1), std::nullopt);

    manager_.reset_acquisition();
    EXPECT_TRUE(manager_.try_allocate(1).value());
}

TEST_P(MemoryBudget, AWaiterGoesOnAfterAFreeAndGivesUpAtTeardown) {
    constexpr std::chrono::milliseconds kGlance{40};
    void* const all = manager_.allocate(100);

    auto served = std::async(std::launch::async, [&] { return manager_.allocate(100); });
    EXPECT_EQ(served.wait_for(kGlance), std::future_status::timeout);
    manager_.free(all);
    EXPECT_NE(served.get(), nullptr);

    auto refused = std::async(std::launch::async, [&] { return manager_.allocate(1); });
    EXPECT_EQ(refused.wait_for(kGlance), std::future_status::timeout);
    manager_.teardown();
    EXPECT_EQ(refused.get(), nullptr);
    EXPECT_EQ(manager_.try_allocate(1), std::optional<void*>(nullptr));
}

TEST_P(MemoryBudget, ReservationsStayBelowTheLimit) {
    EXPECT_TRUE(manager_.reserve(40));
    EXPECT_FALSE(manager_.reserve(60));
    EXPECT_THAT(test::thrown_by<ZeltIllegalArgumentException>([&] { manager_.unreserve(50); }).get_message(),
                EndsWith("(size=50, reserved =40)."));
    manager_.unreserve(40);
    EXPECT_TRUE(manager_.reserve(60));
}

INSTANTIATE_TEST_SUITE_P(, MemoryBudget, testing::Values(ProcessRole{}, kPrimary),
                         [](const auto& row) { return row.param.multi_process ? "Shared" : "Local"; });

TEST(SharedMemoryBudget, HoldsAcrossProcessesAtTheCreatorsLimit) {
    KivMemoryManager manager(100, kPrimary);
    manager.allocate(60);
    test::Process child([] {
        KivMemoryManager joined(1000, kSecondary);
        const bool as_expected = joined.try_allocate(40) && !joined.try_allocate(1);
        joined.teardown();
        return as_expected ? 0 : 1;
    });
    EXPECT_EQ(child.wait().status, 0);
    EXPECT_TRUE(manager.try_allocate(1)) << "the child's blocks were not given back";
    manager.teardown();
}

}  // namespace
