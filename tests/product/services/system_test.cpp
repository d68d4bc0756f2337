#include "product/services/system.h"

#include <gmock/gmock.h>

#include "tests/support/captured_log.h"
#include "tests/support/started_system.h"
#include "tests/support/thrown.h"

namespace {

using _kiv::_rt::KivSystem;
using testing::ElementsAre;
using testing::HasSubstr;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using Side = test::StartedSystem::Side;

TEST(System, AClientIgnoresTheServingSettings) {
    const test::StartedSystem system(Side::kClient, {.service_mode = true, .memory_budget = 0});

    EXPECT_FALSE(KivSystem::is_service_mode());
    EXPECT_FALSE(KivSystem::is_uid_permitted(1000));
    EXPECT_FALSE(KivSystem::can_login("anyone", {}));
    EXPECT_THROW(KivSystem::get_min_uid(), ZeltIllegalStateException);
    KivSystem::deallocate(KivSystem::try_allocate(8).value());
    EXPECT_TRUE(KivSystem::accept_protocol_version(0x12));
}

TEST(System, AServerWithoutASystemSaysSo) {
    KivSystem::set_serving_side(true);
    EXPECT_EQ(test::thrown_by<ZeltIllegalStateException>([] { KivSystem::allocate(1); }).get_message(),
              "System is not initialized yet.");
    EXPECT_FALSE(KivSystem::can_login("anyone", {}));
    KivSystem::reset();
}

TEST(System, IsCreatedOnceAndDrivesTheLayersAboveIt) {
    test::StartedSystem system(Side::kServer, {.xarn_verbose = true, .min_uid = 500});
    KivSystem::create(system, {.min_uid = 1});

    EXPECT_FALSE(KivSystem::is_uid_permitted(499));
    EXPECT_TRUE(KivSystem::is_uid_permitted(500));
    EXPECT_TRUE(KivSystem::can_login("anyone", {}));
    KivSystem::teardown();
    EXPECT_THAT(system.requests(), ElementsAre("verbose", "setup", "teardown"));
}

TEST(System, ALoginPolicyDecidesInPlaceOfTheMinimumIds) {
    auto without_accounts = std::make_unique<_kiv::_rt::LoginPolicy>(_kiv::_rt::LoginLists{}, nullptr);
    const test::StartedSystem system(Side::kServer, {.login_policy = std::move(without_accounts)});

    EXPECT_TRUE(KivSystem::is_uid_permitted(0));
    EXPECT_FALSE(KivSystem::can_login("anyone", {}));
}

TEST(System, ABudgetOfFourGibibytesIsNotZero) {
    const test::StartedSystem system(Side::kServer, {.memory_budget = 1ULL << 32});
    KivSystem::deallocate(KivSystem::try_allocate(8).value());
}

TEST(System, CountsTrafficInSharedMemory) {
    const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
    const test::StartedSystem system(Side::kServer, {.role = {.multi_process = true, .primary = true}});
    KivSystem::add_stat_tx(0xFFFFFFFF);
    KivSystem::add_stat_tx(1);
    KivSystem::add_stat_tx_second(2);
    KivSystem::add_stat_rx(3);
    KivSystem::add_stat_rx_second(4);
    KivSystem::reset_and_print_state();

    EXPECT_THAT(log.text(), HasSubstr("SystemStatTx[ref=1, 4294967296, 2]"));
    EXPECT_THAT(log.text(), HasSubstr("SystemStatRx[ref=1, 3, 4]"));
}

TEST(System, TheHostCharsetIsAByteEncoding) {
    EXPECT_THROW(KivSystem::set_host_charset("utf-16"), ZeltIllegalArgumentException);
    EXPECT_THROW(KivSystem::set_host_charset(""), ZeltIllegalArgumentException);
    KivSystem::set_host_charset("utf8");
    EXPECT_EQ(KivSystem::get_host_charset(), "UTF-8");
}

}  // namespace
