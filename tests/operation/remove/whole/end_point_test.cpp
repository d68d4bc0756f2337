// The course of an end point: how it starts, is cut short, and accounts for its run.

#include <sys/stat.h>

#include <latch>
#include <thread>

#include "product/services/signals.h"
#include "runtime/core/scope_exit.h"
#include "tests/operation/remove/whole/fixture.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;

constexpr proto::Reason kGivenUp = 0x9FFD;

/// A run of one file, whose user does something else than answer.
class AtAPrompt : public WholeRemove {
protected:
    void run_and(std::function<void()> disturb) {
        plant({"a"});
        request.add_target("a");
        request.set_prompt_every(true);
        user.answer = [&](const Question& question) {
            disturb();
            return eventually([&] { return question.is_cancelled(); });
        };
        client = connect();
        client->set_runtime_limit(time_limit);
        client->run();
        server.wait();
        EXPECT_THAT(left(), ElementsAre("a"));
    }

    std::chrono::seconds time_limit{-1};
    std::unique_ptr<node::KivnEndPointRemove> client;
};

TEST_F(AtAPrompt, AnAbortEndsBothSidesWithItsReason) {
    run_and([&] { client->abort(kGivenUp); });
    EXPECT_EQ(client->get_result_reason(), kGivenUp);
    EXPECT_EQ(server.get(), kGivenUp);
}

TEST_F(AtAPrompt, ATimeLimitAborts) {
    time_limit = std::chrono::seconds(1);
    run_and([] {});
    EXPECT_EQ(client->get_result_reason(), reason::kApplicationAborted);
}

TEST_F(AtAPrompt, ASignalAborts) {
    const zelt::ScopeExit forget([] { _kiv::_std::signal::store_signal(0); });
    run_and([] { _kiv::_std::signal::store_signal(SIGXCPU); });
    EXPECT_EQ(client->get_result_reason(), reason::kResourceSignal);
}

TEST_F(AtAPrompt, ALostConnectionIsAFailure) {
    run_and([&] { shutdown(server_socket, SHUT_RDWR); });
    EXPECT_EQ(client->get_result_reason(), reason::kTransportFailed);
    EXPECT_EQ(server.get(), reason::kTransportFailed);
}

TEST_F(AtAPrompt, AMessageThatMakesNoSenseIsAFailure) {
    run_and([&] { EXPECT_TRUE(zelt::write_all(server_socket, zelt::Bytes(64, 0xEE))); });
    EXPECT_TRUE(reason::is_error(client->get_result_reason()));
    EXPECT_TRUE(reason::is_error(server.get()));
}

TEST_F(AtAPrompt, AStopFromAnotherThreadClosesOnce) {
    request.set_statistics_directory(records / "s");
    request.set_app_stat_log({.enabled = true});
    std::jthread stopper;
    run_and([&] { stopper = std::jthread([&] { client->stop(kGivenUp); }); });
    stopper.join();

    EXPECT_EQ(client->get_result_reason(), kGivenUp);
    EXPECT_THAT(lines_of(records.read("s.application")), ElementsAre(testing::_, HasSubstr(", 9FFD, ")));
}

class BeforeTheRun : public WholeRemove, public testing::WithParamInterface<bool> {};

TEST_P(BeforeTheRun, AnAbortOrAStopKeepsItFromRemoving) {
    plant({"a"});
    request.add_target("a");
    const auto client = connect();
    if (GetParam())
        client->stop(kGivenUp);
    else
        client->abort(kGivenUp);
    client->run();

    EXPECT_EQ(client->get_result_reason(), kGivenUp);
    EXPECT_EQ(server.get(), kGivenUp);
    EXPECT_THAT(left(), ElementsAre("a"));
}

INSTANTIATE_TEST_SUITE_P(Whole, BeforeTheRun, testing::Bool());

TEST_F(WholeRemove, FinishWaitsForAPreparedRunWhoseResultThenStands) {
    plant({"a"});
    request.add_target("a");
    request.set_prompt_every(true);
    std::latch polled(1);
    user.answer = [&](const Question&) { return polled.wait(), true; };

    const auto client = connect();
    client->prepare();
    EXPECT_TRUE(client->poll());
    polled.count_down();
    client->finish();
    client->stop(kGivenUp);

    EXPECT_FALSE(client->poll());
    EXPECT_EQ(client->get_result_reason(), reason::kNone);
    EXPECT_EQ(server.get(), reason::kNone);
    EXPECT_THAT(left(), IsEmpty());
    EXPECT_THAT(log.text(), Not(HasSubstr("Failure in transport")));
}

TEST_F(WholeRemove, AWrongPasswordRemovesNothing) {
    plant({"a"});
    request.set_password(zelt::SecretText("guess"));
    EXPECT_EQ(remove({"a"}), reason::kAuthenticationFailed);
    EXPECT_THAT(left(), ElementsAre("a"));
}

TEST_F(WholeRemove, WorksWithoutALoginAndWithoutBundling) {
    plant({"d/a", "d/b"});
    login.required = false;
    request.set_recursive(true);
    request.set_max_request_file_entry_at_once(0);
    serving.set_max_request_file_entry_at_once(0);
    EXPECT_EQ(remove({"d"}), reason::kNone);
    EXPECT_THAT(left(), IsEmpty());
}

TEST_F(WholeRemove, CarriesNamesInAWideEncoding) {
    plant({"d\u00e9/\u65e5\u672c"});
    request.set_recursive(true);
    request.set_transport_char_encodings({"UTF16"});
    serving.set_transport_char_encodings({"UTF8", "UTF16"});
    EXPECT_EQ(remove({"d\u00e9"}), reason::kNone);
    EXPECT_THAT(lines_without_ids(), ElementsAre("OK 0000 FR ./\u65e5\u672c"));
}

TEST_F(WholeRemove, TheClientRecordsItsRunAndTheServerCallsItsScript) {
    plant({"d/a", "d/b", "d/empty/"});
    request.set_recursive(true);
    request.set_statistics_directory(records / "s");
    request.set_app_stat_log({.enabled = true});
    serving.set_own_app_attribute("attic");
    const std::string script = records.write("script", "#!/bin/sh\necho \"$1 $6 $USER $PWD\" > \"$0.out\"\n");
    chmod(script.c_str(), 0755);
    adjust_server = [&](auto& properties) { properties.set_callback_files({true, script, records.path()}); };

    EXPECT_EQ(remove({"d"}), reason::kNone);
    EXPECT_THAT(lines_of(records.read("s.application")),
                ElementsAre(testing::StartsWith("Start Date_Time, "),
                            MatchesRegex(R"([^,]+, [^,]+, 0000, 127.0.0.1 \[attic\], alice, kdel \[[12]\.[0-9]\], )"
                                         R"([1-9][0-9]+, 0, 2, 1, 0.000000, UTF8, None SHA256, None, TCP, )"
                                         R"(127.0.0.1:[0-9]+, 127.0.0.1:[0-9]+, [0-9]+)")));
    EXPECT_EQ(records.read("script.out"), "0 kdel alice " + root + "\n");
}

}  // namespace
}  // namespace test
