#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "operation/endpoints/application_statistics.h"
#include "operation/endpoints/callback_script.h"
#include "operation/endpoints/utility.h"
#include "tests/support/captured_log.h"

namespace _kiv::node {
namespace {

using test::lines_of;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

std::tm march_fifth(int second) {
    std::tm time{};
    time.tm_year = 124;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 7;
    time.tm_min = 8;
    time.tm_sec = second;
    return time;
}

struct Statistics : testing::Test {
    std::vector<std::string> lines() const { return lines_of(dir.read("s.application")); }

    const test::TempDir dir;
    util::KivuStatisticsRecorderDefaultParameters parameters{dir / "s"};
};

TEST_F(Statistics, ARecordIsOneLineUnderTheHeader) {
    record_app_stat(parameters,
                    {march_fifth(9), march_fifth(11), std::chrono::seconds(2), 0xA001, "host", "bad\nus\xE9r", "kdel",
                     0x12, 2000, 1000, 3, 4, "UTF8", "sec", "None", "TCP", "here", "there", 77});
    EXPECT_THAT(lines(),
                ElementsAre(StartsWith("Start Date_Time, End Date_Time, Exit, "),
                            "2024/03/05 07:08:09, 2024/03/05 07:08:11, A001, host, bad\\nus\\xE9r, kdel [2.2], 2000, "
                            "1000, 3, 4, 4000.000000, UTF8, sec, None, TCP, here, there, 77"));
}

TEST_F(Statistics, WritersThatMeetLoseNoRecordAndWriteOneHeader) {
    {
        std::vector<std::jthread> writers;
        for (int i = 0; i < 4; ++i)
            writers.emplace_back([&] {
                for (int record = 0; record < 25; ++record)
                    record_app_stat(parameters, {});
            });
    }
    EXPECT_EQ(lines().size(), 101U);
}

TEST_F(Statistics, AListenerTakesThePlaceOfTheFile) {
    struct : KivnApplicationStatisticsListener {
        void on_app_stat(const KivnApplicationStatistics& record) override { user = record.user; }
        std::string user;
    } listener;
    parameters.set_param_a(&listener);

    record_app_stat(parameters, {.user = "alice"});
    EXPECT_EQ(listener.user, "alice");
    EXPECT_THAT(dir.list(), testing::IsEmpty());
}

TEST_F(Statistics, ARunWithoutAnEndPointIsRecordedWhenRecordsAreWanted) {
    KivnInitiatorProperties properties;
    properties.set_statistics_directory(dir / "s");
    properties.set_host("::1");
    properties.set_port(1234);
    properties.set_transport_name("WS");
    KivnEndPointUtility::record_failure_statistics(properties, reason::kNoWelcome);
    properties.set_app_stat_log({.enabled = true});
    KivnEndPointUtility::record_failure_statistics(properties, reason::kConnectFailed);

    EXPECT_THAT(lines(), ElementsAre(testing::_, EndsWith(", B002, ::1, -, -, 0, 0, 0, 0, 0.000000, -, -, -, WSS, , "
                                                          "::1:1234, " +
                                                          std::to_string(getpid()))));
}

TEST(CallbackScript, GetsItsArgumentsAndNothingOfOurEnvironment) {
    const test::TempDir dir;
    const std::string script = dir.write(
        "script", "#!/bin/sh\nprintf '%s\\n' \"$@\" > out\n/usr/bin/tr '\\0' ' ' < /proc/$$/environ >> out\n");
    chmod(script.c_str(), 0755);

    run_callback_script({script, 0x9FFD, march_fifth(9), march_fifth(11), "peer", "a; b", "kdel", "params", ""},
                        {"alice", "/home/alice", dir.path()});
    EXPECT_THAT(lines_of(dir.read("out")),
                ElementsAre("40957", "2024/03/05 07:08:09", "2024/03/05 07:08:11", "peer", "a; b", "kdel", "params", "",
                            "HOME=/home/alice USER=alice USERNAME=alice LOGNAME=alice "));
}

TEST(CallbackScript, OneThatCannotRunIsOnlyLogged) {
    const test::CapturedLog log;
    run_callback_script({.script_path = "/nonexistent"}, {"alice", "/", "/"});
    EXPECT_THAT(log.text(), HasSubstr("not successful on calling callback script (201)."));
}

}  // namespace
}  // namespace _kiv::node
