// Each driver against a peer that misbehaves, and what its listeners hear.

#include <algorithm>
#include <future>
#include <numeric>
#include <span>
#include <string>

#include "operation/remove/session/file_request_form.h"
#include "operation/remove/session/session_responder.h"
#include "tests/operation/remove/driver/remove_fixture.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/started_system.h"

namespace test {
namespace {

using _kiv::driver::KivdException;
using testing::ElementsAre;
using testing::MatchesRegex;
using Kind = FileRequest::Kind;

/// Only the client runs; the test speaks for the server, and ends each of its messages as the session does.
class Responder : public RemoveFixture {
protected:
    ~Responder() override { client_link_->courier.stop(); }

    void begin(RemoveOptions options = {}) {
        prepare({{"x"}, options});
        client_link_->deliver = [this](FileResponse& answer) {
            const std::lock_guard lock(mutex_);
            answers_.push_back(answer);
        };
        client_link_->courier.start();
    }
    std::vector<FileResponse> await_answers(std::size_t count) {
        std::vector<FileResponse> answers;
        EXPECT_TRUE(eventually([&] {
            const std::lock_guard lock(mutex_);
            return (answers = answers_).size() >= count;
        }));
        return answers;
    }
    Reason end() {
        client_->on_req_received(true);
        EXPECT_TRUE(eventually([&] { return client_link_->is_drained(); }));
        client_->join();
        return client_->get_result_reason();
    }

private:
    std::mutex mutex_;
    std::vector<FileResponse> answers_;
};

TEST_F(Responder, RefusesRepeatedAndUntimelyEntriesAndLeavesTheRealOneAlone) {
    begin();
    client_->on_file_request({Kind::kConfirmation, 0, 1, "real"});
    client_->on_file_request({Kind::kConfirmation, 0, 1, "again", {}, {}, 0xA003});
    client_->on_file_request({Kind::kNotification, 0, 1, "", {}, {.deleted = true}});
    client_->on_file_request({Kind::kNotification, 0, 2});
    // Answered after the notifications before it, as every entry is answered in its turn.
    client_->on_file_request({Kind::kConfirmation, 0, 1, "late"});
    EXPECT_THROW(client_->on_file_request({}), KivdException);
    client_->on_file_message_end();
    client_->start();
    EXPECT_THAT(await_answers(5), ElementsAre(FileResponse{1, 0x9005}, FileResponse{1, 0x9005}, FileResponse{2, 0x9005},
                                              FileResponse{1, 0x9005}, FileResponse{1, 0}));

    client_->on_file_request({Kind::kNotification, 0, 1, "", {}, {.deleted = true}});
    client_->on_file_request({Kind::kNotification, 0, 1, "", {}, {.deleted = true}});
    client_->on_file_message_end();
    EXPECT_THAT(await_answers(7), testing::Contains(FileResponse{1, 0}).Times(2));
    // Once ended, whether or not it has left the map yet.
    client_->on_file_request({Kind::kNotification, 0, 1, "", {}, {.deleted = true}});
    client_->on_file_message_end();
    EXPECT_EQ(await_answers(8).back(), (FileResponse{1, 0x9005}));
    EXPECT_EQ(end(), 0);
    EXPECT_THAT(lines(), ElementsAre("OK 0000 FR real"));
}

TEST_F(Responder, CallsNothingRemovedThatThePeerDoesNotCallSo) {
    begin();
    client_->start();
    client_->on_file_request({Kind::kConfirmation, 0, 1, "not removed"});
    client_->on_file_request({Kind::kConfirmation, 0, 2, "never heard of again"});
    client_->on_file_message_end();
    await_answers(2);
    client_->on_file_request({Kind::kNotification, 0, 1});
    client_->on_file_message_end();
    EXPECT_EQ(await_answers(3).back(), (FileResponse{1, 0}));

    EXPECT_EQ(end(), 0xAFFF);
    EXPECT_THAT(lines(), ElementsAre("NG AFFF FR not removed"));
}

TEST_F(Responder, AnswersAndRecordsTheEntriesOfALongMessageInTheirOrder) {
    // More than a runner takes in one step, handed over before it starts and then at once.
    constexpr FileId kCount = 1300;
    const auto ids_of = [](std::span<const FileResponse> answers) {
        std::vector<FileId> ids;
        for (const FileResponse& answer : answers)
            ids.push_back(answer.reason == 0 ? answer.file_id : 0);
        return ids;
    };
    std::vector<FileId> in_order(kCount);
    std::iota(in_order.begin(), in_order.end(), FileId{1});
    begin();
    for (FileId id = 1; id <= kCount; ++id) {
        client_->on_file_request({Kind::kConfirmation, 0, id, "f" + std::to_string(id)});
        if (id % (kCount / 2) == 0)
            client_->on_file_message_end();
    }
    client_->start();
    EXPECT_EQ(ids_of(await_answers(kCount)), in_order);

    for (FileId id = 1; id <= kCount; ++id)
        client_->on_file_request({Kind::kNotification, 0, id, "", {}, {.deleted = true}});
    client_->on_file_message_end();
    const std::vector<FileResponse> answers = await_answers(2 * kCount);
    EXPECT_EQ(ids_of(std::span(answers).subspan(kCount)), in_order);
    EXPECT_EQ(end(), 0);
    const Lines recorded = lines();
    ASSERT_EQ(recorded.size(), kCount);
    for (FileId id = 1; id <= kCount; ++id)
        EXPECT_EQ(recorded[id - 1], "OK 0000 FR f" + std::to_string(id));
}

TEST_F(Responder, AbortsOnAnEntryFromOutsideTheDirectoryThatWasEntered) {
    begin(kRecursiveAsking);
    client_->start();
    client_->on_file_request({Kind::kConfirmation, 0, 1, "./a/", {.directory = true, .entering_directory = true}});
    client_->on_file_request({Kind::kConfirmation, 0, 2, "./b/x"});
    client_->on_file_message_end();
    EXPECT_EQ(end(), 0xFFFE);
    EXPECT_THAT(questions_, ElementsAre("enter ./a/"));
    // The entry before the fault was answered, and its answer still goes out.
    EXPECT_THAT(await_answers(1), ElementsAre(FileResponse{1, 0}));
}

// The lines of a message's entries are written at its end, and a fault halfway through ends it too: what its entries
// before the fault have decided is in the record all the same.
TEST_F(Responder, RecordsWhatAMessageHadDecidedWhenItBreaksOff) {
    /// Fails as it hears that the entry of this path has been refused, once that entry's line is gathered.
    struct FailingListener final : responder::KivdrrEventListener {
        std::string path;

        void on_begin(const KivdrEvent&) override {}
        void on_completed(const KivdrEvent&) override {}
        void on_failed(const KivdrEvent&) override {}
        void file_on_waiting(const FileEvent&) override {}
        void file_on_confirming(const FileEvent&) override {}
        void file_on_accepted(const FileEvent&) override {}
        void file_on_notifying(const FileEvent&) override {}
        void file_on_completed(const FileEvent&) override {}
        void file_on_rejected(const FileEvent& event) override {
            if (event.get_path() == path)
                throw std::runtime_error("listener failed");
        }
        void file_on_error(const FileEvent&) override {}
    } listener;
    listener.path = "c";
    begin();
    client_->set_event_listener(&listener);
    session::KivdrSessionResponder adapter({});
    adapter.set_application_handler(*client_, *client_);
    const auto message_of = [&](const std::vector<std::pair<FileId, std::string>>& refused, bool ends_unknown) {
        auto message = _kiv::proto::msg::KivpMultipleFileRequestMessage::create();
        for (const auto& [file_id, path] : refused) {
            const KivdrFile file(0, file_id, path, {});
            message->append_file_request(
                [&](session::FileRequestEntry& entry) { session::fill_confirmation(entry, file, 0x8005, *client_); });
        }
        if (ends_unknown)
            message->append_file_request(
                [](session::FileRequestEntry& entry) { entry.set_file_indicator_file_index(9); });
        return message;
    };

    EXPECT_THROW(adapter.message_received(*message_of({{1, "a"}}, true)), KivdException);
    EXPECT_THROW(adapter.message_received(*message_of({{2, "b"}, {3, "c"}, {4, "d"}}, false)), std::runtime_error);
    client_->set_event_listener(nullptr);
    client_->start();
    end();
    EXPECT_THAT(lines(), ElementsAre("NG 8005 FR a", "NG 8005 FR b", "NG 8005 FR c"));
}

TEST_F(Responder, AnAbortIsTheResultEvenIfThePeerIsNeverTold) {
    prepare({{"x"}});
    client_->start();
    client_->abort(0x9FFD, KivdrResponder::Notify::kNo);
    client_->join();
    EXPECT_EQ(client_->get_result_reason(), 0x9FFD);
}

using Initiator = RemoveFixture;

TEST_F(Initiator, RemovesOnlyOnAPlainYes) {
    const std::tuple<Reason, Reason, const char*> cases[] = {
        {0, 0, "OK 2C03"}, {0x2001, 0, "OK 2001"}, {0x9004, 0x9004, "NG 9004"}};
    make({"x"});
    for (const auto& [refusal, result, line] : cases) {
        prepare({{"x"}});
        client_link_->deliver = [this, reason = refusal](FileResponse& answer) {
            server_->on_file_response(answer.file_id, false, true, 0x9FFF);
            EXPECT_THROW(server_->on_file_response(answer.file_id, true, true, 0), zelt::_rt::ZeltRuntimeException);
            server_->on_file_response(answer.file_id, false, true, reason);
            server_->on_file_message_end();
            // The refusal has ended the entry, so nothing is open under its id any more.
            server_->on_file_response(answer.file_id, true, false, 0);
            EXPECT_THROW(server_->on_file_message_end(), KivdException);
        };
        start();
        finish();
        // The client, which believes that it has said yes, may complain afterwards.
        EXPECT_THAT(server_->get_result_reason(), testing::AnyOf(result, result ? result : 0xAFFF));
        EXPECT_THAT(records_.read("server"), testing::StartsWith(line));
        EXPECT_TRUE(tree_.has("x"));
    }
}

TEST_F(Initiator, EndsAnEntryOnceThoughAMessageAnswersForItTwice) {
    make({"x"});
    prepare({{"x"}});
    client_link_->deliver = [this](FileResponse& answer) {
        for (int i = 0; i < 2; ++i)
            server_->on_file_response(answer.file_id, answer.reason == 0, answer.reason != 0, answer.reason);
        EXPECT_THROW(server_->on_file_message_end(), KivdException);
    };
    start();
    finish();
    EXPECT_FALSE(tree_.has("x"));
    const std::string record = records_.read("server");
    EXPECT_THAT(record, testing::StartsWith("OK 0000 FR"));
    EXPECT_EQ(std::ranges::count(record, '\n'), 1);
}

TEST_F(Initiator, HoldsATargetThatOvertakesItsWiring) {
    // The adapter is asked for its limits after it has learnt of the driver, and before that is loaded.
    struct EagerLink : DirectInitiatorLink {
        std::future<void> early_call;
        void set_max_messages_once(std::uint32_t) override {
            early_call =
                std::async(std::launch::async, [this] { static_cast<InitiatorHandler*>(own)->close_targets(); });
            early_call.wait_for(std::chrono::milliseconds(20));
        }
    } link;
    const auto driver = KivdrInitiator::create(
        std::make_unique<DirectSession>(properties_, handler_, Request{{}, {}, {"later"}}, &link, nullptr), {},
        converter_);
    link.early_call.get();
    EXPECT_THROW(driver->add_target("x"), KivdException);
}

/// The events that one listener has logged, in order.
Lines events_in(const std::string& log) {
    Lines events;
    for (const std::string& line : lines_of(log)) {
        for (const char* start : {":file_on_", ":on_begin", ":on_completed", ":on_failed"}) {
            if (const auto found = line.find(start); found != line.npos)
                events.push_back(line.substr(found + 1));
        }
    }
    return events;
}

struct QuietResponderListener : responder::KivdrrEventListener {
    void on_begin(const KivdrEvent&) override { heard.push_back("begin"); }
    void on_completed(const KivdrEvent&) override { heard.push_back("end"); }
    void on_failed(const KivdrEvent& event) override {
        heard.push_back("failed " + std::to_string(event.get_reason()));
    }
    void file_on_waiting(const FileEvent&) override { heard.push_back("waiting"); }
    void file_on_confirming(const FileEvent& event) override { heard.push_back("confirming " + event.get_path()); }
    void file_on_accepted(const FileEvent&) override { heard.push_back("accepted"); }
    void file_on_notifying(const FileEvent&) override { heard.push_back("notifying"); }
    void file_on_completed(const FileEvent& event) override {
        heard.push_back(event.is_parent_deleted() ? "all gone" : "gone");
    }
    void file_on_rejected(const FileEvent&) override { heard.push_back("rejected"); }
    void file_on_error(const FileEvent&) override { heard.push_back("error"); }

    Lines heard;
};

TEST_F(Initiator, ALostSessionFailsBothSidesUnlessTheyHadFinished) {
    make({"y"});
    prepare({{"y"}});
    start();
    ASSERT_TRUE(eventually([&] { return !client_->is_running() && !server_->is_running(); }));
    client_->on_transport_lost();
    EXPECT_EQ(finish(), 0);

    make({"z"});
    prepare({{"z"}});
    QuietResponderListener listener;
    client_->set_event_listener(&listener);
    server_->on_transport_lost();
    client_->on_transport_lost();
    start();
    EXPECT_EQ(finish(), 0xBFFC);
    EXPECT_EQ(server_->get_result_reason(), 0xBFFC);
    EXPECT_TRUE(tree_.has("z"));
    EXPECT_THAT(listener.heard, testing::Contains("failed " + std::to_string(0xBFFC)));
}

// A lost transport may only be the peer hanging up; a signal is its word that it has failed, and the user sees why.
TEST_F(Initiator, ASignalFailsTheRunThoughBothSidesHadFinished) {
    make({"y"});
    prepare({{"y"}});
    start();
    ASSERT_TRUE(eventually([&] { return !client_->is_running() && !server_->is_running(); }));
    client_->on_signal_received(0xFFFE);
    EXPECT_EQ(finish(), 0xFFFE);
}

TEST_F(Initiator, BothSidesTellTheirListenersEveryStepInOrder) {
    make({"dir/x"});
    const CapturedLog log(zelt::_std::LogLevel::kDebug);
    QuietResponderListener listener;
    prepare({{"dir"}, kRecursive});
    client_->set_event_listener(&listener);
    start();
    EXPECT_EQ(finish(), 0);

    EXPECT_THAT(listener.heard, ElementsAre("begin", "confirming ./x", "accepted", "notifying", "all gone", "end"));
    EXPECT_THAT(events_in(log.text()),
                ElementsAre("on_begin ...", "file_on_waiting 1, ./x ...", "file_on_confirming 1, ./x ...",
                            "file_on_accepted 1, ./x ...", "file_on_deleting 1, ./x ...",
                            "file_on_deleted 1, deleted=1, parentDeleted=1, ./x ...", "file_on_notifying 1, ./x ...",
                            "file_on_completed 1, ./x ...", "on_completed ..."));
}

TEST(InitiatorRecords, GoToTheScriptsFilesAndToTheRunningRecordInPlaceOfTheResultFile) {
    const TempDir folder;
    const auto output = [&](const char* name) { return zelt_log_handler_new((folder / name).c_str()); };
    const auto parameters = output("parameters"), files = output("files"), running = output("running");

    struct Server : _kiv::_rt::KivSystem {
        explicit Server(zelt_log_handler* handler) : record(handler) {}
        zelt_log_handler* find_output_handler(std::uint32_t) override { return record; }
        zelt_log_handler* record;
    };
    const StartedSystem system(StartedSystem::Side::kServer, {}, std::make_unique<Server>(running.get()));

    initiator::KivdiRemoveOutputListenerImpl records;
    EXPECT_THROW(records.setup({.result_output = files.get()}), zelt::_rt::ZeltIllegalArgumentException);
    records.setup({2, nullptr, parameters.get(), files.get(), "10.0.0.1:7", "a\nl"});
    records.write_options({.recursive = true});
    // Shown as everywhere else: a newline in a name, or in the user's, would forge a line of its own.
    records.write_target(1, "/d\n");

    initiator::KivdriFile file(1, 42, "/d/\nFR /d/y", "./\nFR /d/y", {}, {});
    records.write_rejected(file, 0x2C03);
    file.set_outcome({.deleted = true});
    records.write_deleted(file);
    records.write_completed(file);

    EXPECT_EQ(folder.read("parameters"),
              "OPT force no\nOPT recursive yes\nOPT del_empty_dir no\nOPT prompt_every no\n"
              "OPT prompt_once no\nTARGET1 /d\\n\n");
    EXPECT_EQ(folder.read("files"),
              "OK 2C03 FR 0000002A TARGET1 /d/\\nFR /d/y\nOK 0000 FR 0000002A TARGET1 /d/\\nFR /d/y\n");
    const std::string stamp = "[0-9]{4}/[0-9/]{5} [0-9:]{8}\\.[0-9]{6} 10.0.0.1:7 a\\\\nl ";
    EXPECT_THAT(lines_of(folder.read("running")),
                ElementsAre(MatchesRegex(stamp + "FileDeleted\\[FR\\] /d/\\\\nFR /d/y"),
                            MatchesRegex(stamp + "FR /d/\\\\nFR /d/y")));
}

}  // namespace
}  // namespace test
