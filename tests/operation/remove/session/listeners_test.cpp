#include "operation/remove/session/listeners.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace _kiv::node {
namespace {

using driver::remove::FileEvent;
using driver::remove::KivdrEvent;

/// Writes down each event that it hears, by its name and file id.
class Recorder final : public driver::remove::initiator::KivdriEventListener {
public:
    std::vector<std::string> heard;

    void on_begin(const KivdrEvent&) override { heard.push_back("begin"); }
    void on_completed(const KivdrEvent&) override { heard.push_back("completed"); }
    void on_failed(const KivdrEvent&) override { heard.push_back("failed"); }
    void file_on_waiting(const FileEvent& event) override { note("waiting", event); }
    void file_on_confirming(const FileEvent& event) override { note("confirming", event); }
    void file_on_accepted(const FileEvent& event) override { note("accepted", event); }
    void file_on_deleting(const FileEvent& event) override { note("deleting", event); }
    void file_on_deleted(const FileEvent& event) override { note("deleted", event); }
    void file_on_notifying(const FileEvent& event) override { note("notifying", event); }
    void file_on_completed(const FileEvent& event) override { note("file completed", event); }
    void file_on_rejected(const FileEvent& event) override { note("rejected", event); }
    void file_on_error(const FileEvent& event) override { note("error", event); }

private:
    void note(const char* name, const FileEvent& event) {
        heard.push_back(std::string(name) + ' ' + std::to_string(event.get_file_id()));
    }
};

TEST(RemoveListeners, PassEveryEventOnOnceWhetherOrNotTheyLog) {
    const std::string path = "./a";
    for (const auto logging :
         {KivnRemoveInitiatorEventListener::Logging::kAlways, KivnRemoveInitiatorEventListener::Logging::kQuiet}) {
        Recorder next;
        KivnRemoveInitiatorEventListener listener(&next, logging);
        listener.on_begin(KivdrEvent());
        listener.file_on_waiting({1, path});
        listener.file_on_confirming({2, path});
        listener.file_on_accepted({3, path});
        listener.file_on_deleting({4, path});
        listener.file_on_deleted({5, path});
        listener.file_on_notifying({6, path});
        listener.file_on_completed({7, path});
        listener.file_on_rejected({8, path, {}, 0x0003});
        listener.file_on_error({9, path, {}, 0x8005});
        listener.on_completed(KivdrEvent());
        listener.on_failed(KivdrEvent(0x8005));
        EXPECT_EQ(next.heard, (std::vector<std::string>{"begin", "waiting 1", "confirming 2", "accepted 3",
                                                        "deleting 4", "deleted 5", "notifying 6", "file completed 7",
                                                        "rejected 8", "error 9", "completed", "failed"}));
        EXPECT_EQ(listener.get_kept_reason(), 0x8005);
    }
}

TEST(RemoveListeners, KeepTheLastErrorOrElseTheFirstReason) {
    const std::pair<proto::Reason, proto::Reason> given_and_kept[] = {
        {0, 0}, {0x0003, 0x0003}, {0x0004, 0x0003}, {0x8005, 0x8005}, {0x0002, 0x8005}, {0x8001, 0x8001}, {0, 0x8001}};
    const std::string path;
    KivnRemoveResponderEventListener next;
    KivnRemoveResponderEventListener listener(&next);
    for (const auto& [given, kept] : given_and_kept) {
        listener.file_on_completed({1, path, {}, given});
        EXPECT_EQ(listener.get_kept_reason(), kept);
        EXPECT_EQ(next.get_kept_reason(), kept);
    }
}

}  // namespace
}  // namespace _kiv::node
