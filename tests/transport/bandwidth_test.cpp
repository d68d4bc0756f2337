#include <regex>

#include <gmock/gmock.h>

#include "tests/support/captured_log.h"
#include "tests/support/process.h"
#include "transport/bandwidth/bandwidth_manager.h"
#include "transport/bandwidth/channel_context.h"

namespace _kiv::transport {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr bool kOutbound = false;
const Clock::time_point kStart{1h};

TEST(ChannelBandwidth, GrantsAQuarterOfASecondsWorthInEachWindow) {
    const struct {
        std::int64_t limit;
        std::int32_t granted;
    } cases[] = {{8'000'000, 250'000}, {5'000'000'000, 156'250'000}, {64, 2}, {31, 1}, {1, 1}, {0, 0}, {-2, 0}};
    for (const auto& [limit, granted] : cases) {
        SCOPED_TRACE(limit);
        KivtBandwidthManagedChannelContext context(kOutbound);
        context.set_bwmgt(limit, kStart);
        EXPECT_EQ(context.acquire(200'000'000, kStart), granted);
        EXPECT_EQ(context.acquire(1, kStart + 249'999us), 0);
        EXPECT_EQ(context.acquire(1, kStart + 250ms), 0);
        EXPECT_EQ(context.acquire(200'000'000, kStart + 250ms), granted);
    }
}

TEST(ChannelBandwidth, DoesNotSaveUpAnUnusedAllowance) {
    KivtBandwidthManagedChannelContext context(kOutbound);
    context.set_bwmgt(8'000'000, kStart);
    EXPECT_EQ(context.acquire(10, kStart + 1min), 10);
    EXPECT_EQ(context.acquire(900'000, kStart + 1min), 250'000);
    EXPECT_THROW(context.acquire(-1), zelt::_rt::ZeltIllegalArgumentException);
}

TEST(ChannelBandwidth, TakesMoreThanFiveGigabitsAsUnlimited) {
    const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
    KivtBandwidthManagedChannelContext context(kOutbound);
    context.set_bwmgt(5'000'000'001);
    EXPECT_FALSE(context.is_limited());
    EXPECT_EQ(context.acquire(2'000'000'000), 2'000'000'000);
    EXPECT_THAT(log.text(), HasSubstr("set_bwmgt outbound to unlimited [given_over_5gbps] (given : 5000000001 bps)."));
}

TEST(ThroughputQueue, AveragesTheWindowsWithinTheSpan) {
    KivtThroughputQueue queue(250ms);
    Clock::time_point now = kStart;
    const auto push = [&](int windows, std::int64_t bytes) {
        while (windows-- > 0)
            queue.push(bytes, now += 250ms);
    };

    push(1, 999'999);
    push(11, 1000);
    EXPECT_FALSE(queue.average_throughput(3s, now).covered);
    EXPECT_DOUBLE_EQ(queue.average_throughput(3s, now).bits_per_second, 32'000);
    push(1, 1000);
    EXPECT_TRUE(queue.average_throughput(3s, now).covered);

    push(95, 2000);
    push(6, 4000);
    EXPECT_DOUBLE_EQ(queue.average_throughput(3s, now).bits_per_second, 96'000);
    EXPECT_DOUBLE_EQ(queue.average_throughput(3s, now + 4s).bits_per_second, 0);
    EXPECT_FALSE(queue.average_throughput(10s, now).covered);
    EXPECT_THROW(KivtThroughputQueue{300ms}, zelt::_rt::ZeltIllegalArgumentException);
}

TEST(TotalBandwidth, IsSharedByTheConnectionsThatDrawOnIt) {
    KivtBandwidthManagedChannelContext first(kOutbound);
    KivtBandwidthManagedChannelContext second(kOutbound);
    first.attach_total_manager();
    second.attach_total_manager();

    KivtBandwidthManager::setup(kOutbound, {});
    EXPECT_EQ(first.acquire(1, kStart), 0);
    KivtBandwidthManager::get_instance(kOutbound).set_total_bwmgt(8'000'000);
    EXPECT_EQ(first.acquire(200'000, kStart), 200'000);
    EXPECT_EQ(second.acquire(200'000, kStart), 50'000);

    KivtBandwidthManager::teardown_shared(kOutbound);
    EXPECT_EQ(first.acquire(1, kStart + 1s), 0);
    first.detach_total_manager();
    EXPECT_EQ(first.acquire(1, kStart + 1s), 1);
}

TEST(TotalBandwidth, RefusesRequestsBeforeItsSetup) {
    EXPECT_THROW(KivtBandwidthManager::get_instance(true).acquire(1), zelt::_rt::ZeltIllegalStateException);
}

TEST(TotalBandwidth, IsSharedByTheProcessesOfAServiceUntilTheLastLeaves) {
    KivtBandwidthManager::setup(kOutbound, {.multi_process = true, .primary = true});
    KivtBandwidthManager& total = KivtBandwidthManager::get_instance(kOutbound);
    total.acquire(0, kStart);
    total.set_total_bwmgt(8'000'000);

    std::smatch segment;
    const std::string mappings = test::read_file("/proc/self/maps");
    ASSERT_TRUE(std::regex_search(mappings, segment, std::regex("/dev/shm/kiv_bw_man_outbound_[0-9A-F]{32}")));

    test::Process child([&] {
        KivtBandwidthManager::setup(kOutbound, {.multi_process = true});
        const std::int32_t granted = total.acquire(200'000, kStart);
        KivtBandwidthManager::teardown_shared(kOutbound);
        return granted == 200'000 ? 0 : 1;
    });
    EXPECT_EQ(child.wait().status, 0);
    EXPECT_EQ(total.acquire(200'000, kStart), 50'000);

    EXPECT_EQ(access(segment.str().c_str(), F_OK), 0);
    KivtBandwidthManager::teardown_shared(kOutbound);
    EXPECT_NE(access(segment.str().c_str(), F_OK), 0);
}

}  // namespace
}  // namespace _kiv::transport
