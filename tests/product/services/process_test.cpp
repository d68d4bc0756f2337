#include "tests/support/process.h"

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "product/services/accounts/identity.h"
#include "product/services/log.h"
#include "product/services/signals.h"
#include "product/services/util/processor_affinity.h"
#include "tests/support/captured_log.h"

namespace {

namespace signals = _kiv::_std::signal;
using _kiv::util::ProcessorCounts;
using _kiv::util::ProcessorSplit;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using Affinity = _kiv::util::KivuProcessorAffinityManager;

int status_of(const std::function<int()>& body) {
    return test::Process(body).wait().status;
}

TEST(Signals, AreStoredUnlessTheProcessWasStartedIgnoringThem) {
    EXPECT_EQ(status_of([] {
                  std::signal(SIGTERM, SIG_DFL);
                  std::signal(SIGINT, SIG_IGN);
                  signals::install_handlers(signals::store_signal);
                  for (const int number : {SIGTERM, SIGINT, SIGPIPE, SIGALRM})
                      raise(number);
                  return signals::stored_signal();
              }),
              SIGTERM);
}

TEST(Signals, RaisingTheDefaultEndsTheProcessDespiteTheHandler) {
    EXPECT_EQ(status_of([] {
                  signals::install_handlers(signals::store_signal);
                  signals::raise_default(SIGHUP);
                  return 0;
              }),
              128 + SIGHUP);
}

TEST(Identity, RootIsGivenUpForGood) {
    if (getuid() != 0)
        GTEST_SKIP() << "Only root can change its identity.";
    const passwd nobody = *getpwnam("nobody");
    const auto is_nobody_for_good = [&] {
        return getuid() == nobody.pw_uid && getgid() == nobody.pw_gid && seteuid(0) != 0 && setegid(0) != 0;
    };

    EXPECT_EQ(_kiv::_std::switch_uid_gid("no such user"), -1);
    EXPECT_TRUE(1 == status_of([&] {
                    const gid_t root_group = 0;
                    return setgroups(1, &root_group) == 0 && _kiv::_std::switch_uid_gid("nobody") == 0 &&
                           is_nobody_for_good() && getgroups(0, nullptr) == 0;
                }));
    EXPECT_TRUE(1 == status_of([&] {
                    return setegid(nobody.pw_gid) == 0 && seteuid(nobody.pw_uid) == 0 &&
                           _kiv::_std::make_effective_ids_permanent() == 0 && is_nobody_for_good();
                }));
}

TEST(WebSocketLog, LinesArriveAtTheirLevel) {
    const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
    _kiv::_std::websock::lws_log_emit(4, "100%s\r\n");
    _kiv::_std::websock::lws_log_emit(16, "below the threshold");
    _kiv::_std::websock::lws_log_emit(32, "of no known level");
    _kiv::_std::websock::lws_log_emit(1, "failed");

    EXPECT_THAT(test::lines_of(log.text()), ElementsAre(EndsWith("[lws] N:100%s"), EndsWith("[lws] E:failed")));
}

TEST(PlainLogFile, AppendsOrTruncates) {
    const test::TempDir folder;
    const std::string path = folder.write("log", "old ");
    const auto appended = kiv_logfile_open(path, false);
    kiv_logfile_write(*appended, "new");
    EXPECT_EQ(folder.read("log"), "old new");
    EXPECT_EQ(kiv_logfile_position(*appended), 7);
    kiv_logfile_close(*appended);
    kiv_logfile_write(*appended, "dropped");

    EXPECT_TRUE(kiv_logfile_open(path, true));
    EXPECT_EQ(folder.read("log"), "");
    EXPECT_FALSE(kiv_logfile_open(folder / "missing/log", false));
}

TEST(Affinity, SpreadsOverTheCoresAndLeavesTheApplicationTwo) {
    constexpr ProcessorCounts kMachine{.logical = 8, .physical = 4};
    const struct {
        unsigned application, transport;
        ProcessorSplit expected;
    } cases[] = {
        {8, 2, {{0, 2}, {4, 6, 1, 3, 5, 7}}},
        {9, 7, {{0, 2, 4, 6, 1, 3}, {5, 7}}},
        {2, 0, {{}, {0, 2}}},
        {0, 3, {{0, 2, 4}, {}}},
        {0, 9, {{0, 2, 4, 6, 1, 3}, {}}},
    };
    for (const auto& [application, transport, expected] : cases) {
        const ProcessorSplit split = Affinity::split(application, transport, kMachine);
        EXPECT_EQ(split.transport, expected.transport) << application << ", " << transport;
        EXPECT_EQ(split.application, expected.application) << application << ", " << transport;
    }
    EXPECT_THROW(Affinity::split(2, 1, kMachine), zelt::_rt::ZeltIllegalArgumentException);
    EXPECT_THAT(Affinity::split(4, 1, {6, 4}).application, IsEmpty());
    EXPECT_THAT(Affinity::split(4, 1, {6, 0}).application, IsEmpty());
}

TEST(Affinity, HandsTheHeldProcessorsOutInTurn) {
    Affinity manager(ProcessorSplit{.transport = {2, 1}, .application = {}});
    for (const unsigned expected : {1, 2, 1, 2})
        EXPECT_EQ(manager.next_transport_processor(), expected);
    EXPECT_THROW(Affinity(0, 0).next_transport_processor(), zelt::_rt::ZeltIllegalStateException);
}

TEST(Affinity, BindsTheProcess) {
    EXPECT_EQ(status_of([] {
                  const Affinity manager(ProcessorSplit{{}, {static_cast<unsigned>(sched_getcpu())}});
                  cpu_set_t set;
                  sched_getaffinity(0, sizeof set, &set);
                  return CPU_COUNT(&set);
              }),
              1);
    EXPECT_THROW(Affinity(ProcessorSplit{{}, {CPU_SETSIZE}}), zelt::_rt::ZeltStdException);
}

}  // namespace
