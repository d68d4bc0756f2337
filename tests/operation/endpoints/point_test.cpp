#include "operation/endpoints/point.h"

#include <vector>

#include <gmock/gmock.h>

#include "operation/endpoints/utility.h"
#include "product/services/signals.h"
#include "runtime/core/std/local_time.h"

namespace _kiv::node {
namespace {

using namespace std::chrono_literals;
using _std::signal::store_signal;
using testing::ElementsAre;
using testing::IsEmpty;

struct Point final : KivnPoint {
    std::uint16_t get_opseq() const override { return 0; }
    void run() override {}
    void prepare() override {}
    bool poll() override { return false; }
    void finish() override {}
    Reason get_result_reason() const override { return get_local_reason(); }
    void stop(Reason reason, KivnAbortOptions) override { stops.push_back(reason); }
    void abort(Reason reason, KivnAbortOptions) override { aborts.push_back(reason); }

    std::vector<Reason> stops;
    std::vector<Reason> aborts;
};

TEST(Point, StopsOnceWhenItsLimitIsReached) {
    Point point;
    for (const auto limit : {-1s, 3000s}) {
        point.set_runtime_limit(limit);
        point.check_run_until();
    }
    EXPECT_THAT(point.stops, IsEmpty());

    point.set_runtime_limit(0s);
    point.check_run_until();
    point.check_run_until();
    EXPECT_THAT(point.stops, ElementsAre(0x9FFD));
}

TEST(Point, ACalendarTimeTakesThePlaceOfTheLimit) {
    Point point;
    point.set_runtime_limit(0s);
    point.set_run_until(zelt_localtime(std::time(nullptr) + 86'400));
    point.check_run_until();
    EXPECT_THAT(point.stops, IsEmpty());

    point.set_runtime_limit(-1s);
    point.set_run_until(zelt_localtime(std::time(nullptr) - 1));
    point.check_run_until();
    point.check_run_until();
    EXPECT_THAT(point.stops, ElementsAre(0x9FFD));
}

TEST(Point, OnlyTheFirstSignalAborts) {
    Point point;
    for (const int number : {SIGWINCH, SIGTERM, SIGTERM, SIGXFSZ, 0}) {
        store_signal(number);
        check_signal_and_abort(point);
    }
    EXPECT_THAT(point.aborts, ElementsAre(0x9FFD));
}

TEST(PointDeathTest, AHangUpEndsTheProcess) {
    Point point;
    EXPECT_EXIT((store_signal(SIGHUP), check_signal_and_abort(point)), testing::KilledBySignal(SIGHUP), "");
}

}  // namespace
}  // namespace _kiv::node
