#include <gtest/gtest.h>

#include "runtime/core/exception.h"
#include "transport/throughput_based_optimizer.h"

namespace _kiv::transport {
namespace {

using namespace std::chrono_literals;
using enum UnitSizeType;

class Optimizer : public testing::Test {
protected:
    Optimizer() {
        optimizer.set_unit_size(4096, 65536, kHeader);
        optimizer.set_unit_size(4096, 65536, kContent);
    }

    void notify(UnitSizeType type) { optimizer.notify_unit_size(optimizer.get_unit_size(type), type, now); }

    bool run_trial(double performance) {
        notify(kHeader);
        notify(kContent);
        optimizer.set_performance(true, performance);
        return optimizer.perform_usize_evt(now += 6s);
    }

    KivtThroughputBasedOptimizer optimizer;
    Clock::time_point now = Clock::now();
};

TEST_F(Optimizer, ClimbsHalfWayToTheMaximumWhileNothingGetsWorse) {
    for (const std::uint32_t expected : {34816u, 50176u, 57856u, 61696u, 63616u, 65536u, 65536u}) {
        ASSERT_TRUE(run_trial(100));
        EXPECT_EQ(optimizer.get_unit_size(kHeader), expected);
        EXPECT_EQ(optimizer.get_unit_size(kContent), expected);
    }
    EXPECT_FALSE(run_trial(100));
}

TEST_F(Optimizer, ReturnsToTheBestSizesAndStaysThere) {
    ASSERT_TRUE(run_trial(100));
    ASSERT_TRUE(run_trial(200));
    ASSERT_TRUE(run_trial(199));
    EXPECT_EQ(optimizer.get_unit_size(kHeader), 34816u);
    EXPECT_FALSE(run_trial(900));
    EXPECT_EQ(optimizer.get_unit_size(kContent), 34816u);
}

TEST_F(Optimizer, JudgesOnlyACompleteTrialWithAValidMeasurement) {
    optimizer.set_performance(true, 100);
    notify(kHeader);
    EXPECT_FALSE(optimizer.perform_usize_evt(now += 1min));

    notify(kContent);
    optimizer.notify_unit_size(1, kContent, now + 5s);
    EXPECT_FALSE(optimizer.perform_usize_evt(now + 5'999'999us));
    optimizer.set_performance(false, 100);
    EXPECT_FALSE(optimizer.perform_usize_evt(now + 6s));
    optimizer.set_performance(true, 100);
    EXPECT_TRUE(optimizer.perform_usize_evt(now + 6s));
}

TEST_F(Optimizer, RefusesAnUnknownTypeAndANotificationWithoutARange) {
    EXPECT_EQ(optimizer.get_unit_size(UnitSizeType{3}), 0u);
    EXPECT_THROW(optimizer.set_unit_size(1, 2, UnitSizeType{3}), zelt::_rt::ZeltIllegalArgumentException);
    EXPECT_THROW(KivtThroughputBasedOptimizer().notify_unit_size(1, kHeader), zelt::_rt::ZeltIllegalStateException);
}

}  // namespace
}  // namespace _kiv::transport
