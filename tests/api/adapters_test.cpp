#include <gmock/gmock.h>

#include "api/adapters/remove_adapters.h"
#include "protocol/messages/file/data_chunk.h"
#include "protocol/messages/file/text_block.h"
#include "runtime/core/strings.h"
#include "tests/support/captured_log.h"

namespace kiv::_mod {
namespace {

namespace msg = _kiv::proto::msg;
using _kiv::driver::remove::interaction::KivdrRemoveConfirmationEvent;
using kiv::evt::session::KivOperationEvent;
using testing::ElementsAre;
using testing::HasSubstr;
using zelt::_rt::format_text;

// clang-format off
#define HEARS(operation, Event) void operation(const Event& event) override { note(#operation, event); }
// clang-format on

struct Output : output::KivRemoveOutputListener {
    using Record = output::KivResultRecord;

    void on_target(std::uint32_t, const std::string&, std::uint16_t, const std::string&) override {}
    HEARS(on_file_completed, Record);
    HEARS(on_file_failed, Record);
    HEARS(on_file_error, Record);
    HEARS(on_enter_completed, Record);
    HEARS(on_enter_failed, Record);
    HEARS(on_enter_error, Record);
    HEARS(on_leave_completed, Record);
    HEARS(on_leave_failed, Record);
    HEARS(on_leave_error, Record);

    void note(const char* operation, const Record& record) {
        EXPECT_THAT(record, testing::FieldsAre(1, 2, "NG", 3, "/path", testing::_, testing::_));
        heard.emplace_back(operation);
    }
    std::vector<std::string> heard;
};

TEST(Adapters, SortResultsByKindAndOutcome) {
    Output listener;
    KivdrRemoveOutputListenerAPI adapter(&listener);
    const std::string path = "/path";
    for (const auto& [entering, leaving] : {std::pair{false, false}, {true, true}, {false, true}}) {
        const responder::ResultRecord record{1, 2, "NG", 3, path, entering, leaving};
        adapter.write_completed(record);
        adapter.write_failed(record);
        adapter.write_error(record);
        KivdrRemoveOutputListenerAPI(nullptr).write_error(record);
    }
    EXPECT_THAT(listener.heard, ElementsAre("on_file_completed", "on_file_failed", "on_file_error",
                                            "on_enter_completed", "on_enter_failed", "on_enter_error",
                                            "on_leave_completed", "on_leave_failed", "on_leave_error"));
}

struct Operations : kiv::evt::session::KivOperationEventListener {
    HEARS(on_negotiating, KivOperationEvent);
    HEARS(on_negotiated, KivOperationEvent);
    HEARS(on_negotiation_ended, KivOperationEvent);
    HEARS(on_started, KivOperationEvent);
    HEARS(on_ending, KivOperationEvent);
    HEARS(on_ended, KivOperationEvent);
    HEARS(on_data_delivered, KivOperationEvent);
    HEARS(on_data_sent, KivOperationEvent);
    HEARS(on_data_send_failed, KivOperationEvent);
    HEARS(on_data_received, KivOperationEvent);
    HEARS(on_data_processed, KivOperationEvent);
    HEARS(on_text_delivered, KivOperationEvent);
    HEARS(on_text_sent, KivOperationEvent);
    HEARS(on_text_send_failed, KivOperationEvent);
    HEARS(on_text_received, KivOperationEvent);
    HEARS(on_text_processed, KivOperationEvent);

    void note(const char* operation, const KivOperationEvent& event) {
        heard.push_back(format_text("%s #%u data %u text %u", operation, unsigned{event.get_opseq()},
                                    static_cast<unsigned>(event.get_data_size()), event.get_text_size()));
    }
    std::vector<std::string> heard;
};

TEST(Adapters, ReportOnlyMessagesThatCarryDataOrText) {
    Operations listener;
    KivpOperationEventListenerAPI adapter(&listener);

    const auto chunks = msg::KivpMultipleDataChunkMessage::create();
    chunks->set_operation_sequence(4);
    for (const std::size_t length : {3, 5}) {
        chunks->set_data_chunk_data(0, length, {});
        chunks->append_data_chunk_slice();
    }
    const auto blocks = msg::KivpMultipleTextBlockMessage::create();
    for (const char* text : {"one", "four"}) {
        blocks->set_text_block_text(zelt::bytes_of(text));
        blocks->append_text_block();
    }
    const auto empty = msg::KivpSingleDataChunkMessage::create(0);

    adapter.on_msg_received(notice::KivpMessageEvent(&*chunks));
    adapter.on_msg_sent(notice::KivpMessageEvent(&*blocks));
    adapter.on_msg_notified(notice::KivpMessageEvent(&*empty));
    EXPECT_THAT(listener.heard, ElementsAre("on_data_received #4 data 8 text 0", "on_text_sent #0 data 0 text 7"));
}

TEST(Adapters, GiveTheTrafficSinceThePreviousSample) {
    struct : kiv::stat::KivTcpStatisticsListener {
        const std::string& get_output_name() const override { return name; }
        bool setup_recording(const std::string&) override { return true; }
        void on_statistics(const kiv::stat::KivTcpStatistics& statistics, bool) override { last = statistics; }

        std::string name;
        kiv::stat::KivTcpStatistics last;
    } listener;
    _kiv::transport::KivtSocketUtilStatistics live;
    live.end_tx(500);
    const auto previous = live;
    live.end_tx(1000);
    live.end_rx(10);

    KivtSocketStatisticsListenerAPI(&listener).on_statistics({.elapsed = std::chrono::seconds(1)}, live, previous,
                                                             false);
    EXPECT_EQ(listener.last.get_tx_bytes(), 1000U);
    EXPECT_EQ(listener.last.get_rx_bytes(), 10U);
    EXPECT_EQ(listener.last.get_tx_throughput(), 8000.0);
}

struct Security : interaction::KivSecurityInteractionHandler {
    std::string request_username(const std::string& host, std::string&) override { return "user@" + host; }
    std::string request_passphrase(const std::string&, const std::string&, const std::string&, const std::string&,
                                   std::string&) override {
        throw std::runtime_error("no keyboard");
    }
    bool confirm_host_key(const std::string&, const std::string&, const std::string&, bool new_host, bool changed,
                          std::string&) override {
        return new_host && !changed;
    }
};

TEST(Adapters, PassOnAnswersAndTakeAThrowForNone) {
    const test::CapturedLog log;
    Security application;
    KivpSecurityHandler handler(&application);

    question::KivpUsernameInputEvent who;
    who.set_remote_host("host");
    EXPECT_EQ(handler.get_username_handler().handle_event(who)->get_user_name(), "user@host");

    question::KivpKnownHostsKeyConfirmationEvent key;
    key.set_host_unknown(true);
    EXPECT_TRUE(handler.get_known_hosts_handler().handle_event(key)->is_confirmed());
    key.set_key_changed(true);
    EXPECT_FALSE(handler.get_known_hosts_handler().handle_event(key)->is_confirmed());

    EXPECT_EQ(handler.get_passphrase_handler().handle_event({}), nullptr);
    EXPECT_THAT(log.text(), HasSubstr("Returning no response on request of pass phrase because of an user thrown "
                                      "exception : no keyboard."));
}

TEST(Adapters, ANullHandlerDeclinesWhereNoHandlerLeavesItToTheTerminal) {
    const RemoveAdapters unset({});
    EXPECT_EQ(unset.make_handlers()->get_confirmation_handler(), nullptr);
    EXPECT_EQ(unset.make_handlers()->known_hosts_key_confirmation, nullptr);

    RemoveCallbacks callbacks;
    callbacks.confirmation = nullptr;
    callbacks.security = nullptr;
    const RemoveAdapters silenced(callbacks);
    const auto handlers = silenced.make_handlers();
    EXPECT_EQ(handlers->get_confirmation_handler()->handle(KivdrRemoveConfirmationEvent()), nullptr);
    EXPECT_EQ(handlers->known_hosts_key_confirmation->handle_event({}), nullptr);
}

}  // namespace
}  // namespace kiv::_mod
