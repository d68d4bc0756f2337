#include <deque>
#include <future>

#include <gmock/gmock.h>

#include "protocol/base/exception.h"
#include "protocol/messages/file/file_response.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/signal.h"
#include "protocol/session/channel/pause_handler.h"
#include "protocol/session/operation/operation_manager.h"
#include "protocol/session/paths/string_converter.h"
#include "protocol/session/properties/application_attributes.h"
#include "tests/protocol/session/operation/fakes.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/hostile_name.h"
#include "tests/support/thrown.h"

namespace _kiv::proto {
namespace {

using namespace std::chrono_literals;
using enum msg::MessageKind;
using msg::KivpMessage;
using msg::MessageSlots;
using testing::ElementsAre;
using testing::HasSubstr;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using Handler = test::Silent<KivpSessionOperationHandler>;
using Scope = KivpSessionOperationManager::Scope;
using Presence = KivpSessionOperationManager::Presence;

class Driver final : public DriverCallbacks {
public:
    void set_session(SessionHost* host) noexcept override { session = host; }
    bool is_sending_finished() override { return finished; }
    bool has_no_further_messages() override { return ended; }
    void no_transport_work_anymore() override {
        fail_if_asked();
        transport_lost = true;
    }
    void no_further_messages() override { ended = true; }
    void take_next_messages(MessageSlots& slots) override {
        fail_if_asked();
        slots[kFileResponse] = msg::KivpSingleFileResponseMessage::create(1);
        if (signal != 0)
            slots[kSignal] = msg::KivpSignalMessage::create(signal, msg::MessageLevel::kOperation);
    }
    DriverResult message_sent(KivpMessage&) override { return count(sent); }
    DriverResult message_send_failed(KivpMessage&) override { return DriverResult::kNotSupported; }
    DriverResult message_received(KivpMessage&) override { return count(received); }
    std::unique_ptr<evt::KivpEvent> take_next_event() override { return std::move(event); }
    void event_done(const evt::KivpEvent&) override { ++events_done; }
    void event_received(const evt::KivpEvent&) override {}

    SessionHost* session = nullptr;
    bool finished = false;
    bool failing = false;
    bool ended = false;
    bool transport_lost = false;
    Reason signal = 0;
    int sent = 0;
    int received = 0;
    int events_done = 0;
    std::unique_ptr<evt::KivpEvent> event;

private:
    static DriverResult count(int& counter) { return ++counter, DriverResult::kDone; }
    void fail_if_asked() const {
        if (failing)
            throw ZeltIllegalStateException("Driver", "broken driver");
    }
};

class Operations : public testing::Test {
protected:
    struct Operation {
        Operation(std::uint16_t opseq, KivpSessionProperties& properties)
            : handler({.opseq = opseq, .optype = 2, .negotiated = true}, {.properties = &properties}) {}

        Handler handler;
        Driver driver;
    };

    Operation& make(std::uint16_t opseq) { return operations.emplace_back(opseq, host.properties); }
    Operation& enter(std::uint16_t opseq) {
        Operation& operation = make(opseq);
        manager.load_op_handler_negotiating(operation.handler);
        manager.reg_op(operation.handler);
        return operation;
    }
    Operation& run(std::uint16_t opseq) {
        Operation& operation = enter(opseq);
        operation.handler.load_driver(operation.driver);
        return operation;
    }
    MessageSlots take() {
        MessageSlots slots;
        manager.take_op_msgs(slots);
        return slots;
    }
    static msg::MessageRef<> message_for(std::uint16_t opseq) {
        auto request = msg::KivpRequestMessage::create(msg::MessageLevel::kOperation);
        if (opseq != 0)
            request->set_operation_sequence(opseq);
        return request;
    }

    test::FakeOperationHost host;
    KivpSessionPauseHandler pause{host};
    std::deque<Operation> operations;
    KivpSessionOperationManager manager{host, pause, nullptr};
};

TEST_F(Operations, OneNegotiatesAtATime) {
    Handler& first = make(7).handler;
    Handler& second = make(8).handler;
    manager.load_op_handler_negotiating(first);
    EXPECT_EQ(manager.wait_for_next_op(), &first);
    EXPECT_EQ(manager.find_op(0, Presence::kRequired, Scope::kNegotiatingToo).get(), &first);
    EXPECT_FALSE(manager.find_op(7, Presence::kOptional, Scope::kRegistered));
    EXPECT_THROW(manager.find_op(8, Presence::kRequired, Scope::kNegotiatingToo), ZeltIllegalStateException);
    EXPECT_THROW(manager.reg_op(second), ZeltIllegalStateException);

    auto waiting = std::async(std::launch::async, [&] { manager.load_op_handler_negotiating(second); });
    manager.reg_op(first);
    waiting.get();
    EXPECT_EQ(manager.get_negotiating_op().get(), &second);
    EXPECT_EQ(manager.find_op(7, Presence::kRequired, Scope::kRegistered).get(), &first);
}

TEST_F(Operations, ANumberStaysWithItsFirstHolder) {
    Operation& first = run(5);
    Operation& second = run(5);
    EXPECT_EQ(manager.find_op(5, Presence::kRequired, Scope::kRegistered).get(), &first.handler);
    EXPECT_FALSE(manager.release_op(second.handler));
    EXPECT_TRUE(first.handler.has_driver());
}

TEST_F(Operations, ReleaseWaitsForTheLastUserAndCutsTheDriverOff) {
    Operation& operation = run(1);
    EXPECT_EQ(operation.driver.session, &host);
    OperationRef user(&operation.handler);
    auto release = std::async(std::launch::async, [&] { return manager.release_op(operation.handler); });

    ASSERT_TRUE(test::eventually([&] { return !manager.find_op(1, Presence::kRequired, Scope::kRegistered); }));
    EXPECT_TRUE(operation.handler.has_driver());
    user = {};
    EXPECT_TRUE(release.get());
    EXPECT_EQ(operation.driver.session, nullptr);
    EXPECT_TRUE(manager.is_empty());
}

TEST_F(Operations, TakeTurnsAndStampTheirMessages) {
    run(1), run(2), enter(3), run(4);
    std::vector<std::uint16_t> order;
    for (int round = 0; round < 6; ++round)
        order.push_back(take()[kFileResponse]->get_operation_sequence());
    EXPECT_THAT(order, ElementsAre(4, 2, 1, 4, 2, 1));
}

TEST_F(Operations, ExchangeEachFinOnce) {
    Operation& operation = run(9);
    operation.driver.finished = true;

    MessageSlots slots = take();
    ASSERT_EQ(slots.count(), 1U);
    auto& request = msg::message_cast<msg::KivpRequestMessage>(*slots[kRequest]);
    EXPECT_TRUE(request.has_request_flags(request.kFin));
    EXPECT_EQ(request.get_operation_sequence(), 9);
    EXPECT_FALSE(slots.end_of_stream);

    operation.handler.mark_fin_req_received(*message_for(8));
    EXPECT_TRUE(take().empty());
    const int wakeups = host.wakeups;
    operation.handler.mark_fin_req_received(*message_for(9));
    EXPECT_GT(host.wakeups, wakeups);
    const auto response = take()[kResponse];
    ASSERT_TRUE(response);
    EXPECT_TRUE(take().empty());

    operation.handler.mark_fin_resp_sent(*response);
    manager.notify_fin_exchanged(operation.handler);
    EXPECT_FALSE(operation.driver.ended);
    operation.handler.mark_fin_resp_received(*response);
    manager.notify_fin_exchanged(operation.handler);
    EXPECT_TRUE(operation.driver.ended);
}

TEST_F(Operations, TheFinResponseDoesNotDisplaceTheEnvironmentResults) {
    Operation& operation = run(0);
    operation.driver.finished = true;
    EXPECT_TRUE(take().end_of_stream);
    operation.handler.mark_fin_req_received(*message_for(0));

    const driver::KivdStringConverter converter("UTF-8", 65001);
    manager.set_string_converter(converter);
    auto& results = host.properties.get_env_modifier_responses();
    results.init(KivpEnvironmentVariableModifierSet::Content::kResponses);
    for (const char* name : {"A", "B", "C"})
        results.add({.command = KivpEnvironmentVariableModifier::Command::kGet, .name = name});
    results.fix();
    manager.prepare_resp_msg();

    const auto response = msg::message_cast<msg::KivpResponseMessage>(take()[kResponse]);
    std::string seen;
    for (response->rewind_environment_modifiers(); response->has_more_environment_modifiers();) {
        response->next_environment_modifier();
        seen.append(zelt::text_of(response->get_environment_modifier_name()));
        seen += response->has_environment_modifier_flags(0x40) ? "." : ",";
    }
    EXPECT_EQ(seen, "A,B,C.");
    EXPECT_TRUE(msg::message_cast<msg::KivpResponseMessage>(take()[kResponse])->has_status_flags(0x01));
}

// The client names the variables, and may have set the values that it asks for.
TEST_F(Operations, TheEnvironmentResultsAreLoggedInTheOneEscapedForm) {
    const driver::KivdStringConverter converter("UTF-8", 65001);
    manager.set_string_converter(converter);
    auto& results = host.properties.get_env_modifier_responses();
    results.init(KivpEnvironmentVariableModifierSet::Content::kResponses);
    results.add({.command = KivpEnvironmentVariableModifier::Command::kGet,
                 .name = test::kHostileName,
                 .value = test::kHostileName});
    results.fix();
    const test::CapturedLog log(zelt::_std::LogLevel::kDebug);
    manager.prepare_resp_msg();
    EXPECT_TRUE(test::is_logged_escaped(
        log.text(), "env_modifier_as_resp 3, 0, " + test::kHostileNameShown + ", " + test::kHostileNameShown + ", 0"));
}

TEST_F(Operations, AnAbortSendsItsReasonThenTheEndThenTheFin) {
    Operation& operation = run(3);
    ASSERT_TRUE(operation.handler.set_abort_signal(reason::kPermissionDenied));
    EXPECT_FALSE(operation.handler.set_abort_signal(reason::kInternalError));
    EXPECT_EQ(operation.handler.get_abort_reason(), reason::kPermissionDenied);

    for (const Reason expected : {reason::kPermissionDenied, reason::kNoMoreMessages}) {
        MessageSlots slots = take();
        ASSERT_EQ(slots.count(), 1U);
        EXPECT_EQ(slots[kSignal]->get_header().get_signal(), expected);
        EXPECT_EQ(manager.message_sent(*slots[kSignal]), DriverResult::kDone);
    }
    EXPECT_TRUE(take()[kRequest]);
    EXPECT_EQ(manager.message_received(*message_for(3)), DriverResult::kDone);
    EXPECT_EQ(operation.driver.sent + operation.driver.received, 0);
}

TEST_F(Operations, AnAbortGoesOutEvenWithoutADriver) {
    enter(0).handler.set_abort_signal(reason::kEndPointFailed);
    EXPECT_EQ(take()[kSignal]->get_header().get_signal(), reason::kEndPointFailed);
    EXPECT_TRUE(take().empty());
}

TEST_F(Operations, AnAbortedSessionSendsOnlySignals) {
    Driver& driver = run(0).driver;
    host.abort(reason::kSessionAborted);
    EXPECT_TRUE(take().empty());

    driver.signal = reason::kApplicationAborted;
    const MessageSlots slots = take();
    EXPECT_TRUE(slots.count() == 1 && slots[kSignal] && slots.end_of_stream);
    driver.finished = true;
    EXPECT_TRUE(take().empty());
}

TEST_F(Operations, AFailingDriverHoldsUpNobody) {
    Operation& sound = run(1);
    Operation& broken = run(2);
    broken.driver.failing = true;
    EXPECT_EQ(test::thrown_by<KivpException>([&] { take(); }).get_cause().get_message(), "broken driver");

    const test::CapturedLog log;
    EXPECT_EQ(manager.no_transport_work_anymore(), DriverResult::kFailed);
    EXPECT_THAT(log.text(), HasSubstr("broken driver"));
    EXPECT_TRUE(sound.driver.transport_lost);
    EXPECT_TRUE(manager.release_op(broken.handler));
}

TEST_F(Operations, AnEarlyMessageWaitsForTheDriverOrForItsOperationsEnd) {
    const auto receive = [&](Operation& operation) {
        return std::async(std::launch::async, [&operation, user = OperationRef(&operation.handler)]() mutable {
            const OperationRef held = std::move(user);
            return held->message_received(*message_for(operation.handler.get_opseq()));
        });
    };
    Operation& late = enter(1);
    auto result = receive(late);
    late.handler.load_driver(late.driver);
    EXPECT_EQ(result.get(), DriverResult::kDone);
    EXPECT_EQ(late.driver.received, 1);

    Operation& never = enter(2);
    result = receive(never);
    EXPECT_TRUE(manager.release_op(never.handler));
    EXPECT_EQ(result.get(), DriverResult::kNoDriver);
}

TEST_F(Operations, AnEventReturnsToTheOperationThatOfferedIt) {
    Driver& driver = run(6).driver;
    run(7);
    driver.event = std::make_unique<evt::KivpPauseEvent>(evt::Direction::kToSession, true);
    std::unique_ptr<evt::KivpEvent> event;
    manager.take_driver_event(event);
    ASSERT_TRUE(event);
    manager.event_done(*event);
    EXPECT_EQ(driver.events_done, 1);
}

TEST_F(Operations, AnIdleSessionIsSignalledOnceAndTakesNoMore) {
    host.properties.set_idle_timeout(1);
    auto next = std::async(std::launch::async, [&] { return manager.wait_for_next_op(); });
    msg::MessageRef<> signal;
    ASSERT_TRUE(test::eventually([&] { return bool{signal = take()[kSignal]}; }));
    EXPECT_EQ(signal->get_header().get_signal(), reason::kIdleTimeout);
    EXPECT_TRUE(signal->is_session_message());
    EXPECT_THROW(enter(1), ZeltIllegalStateException);

    manager.mark_idle_signal_sent();
    EXPECT_EQ(next.get(), nullptr);
    EXPECT_TRUE(take().empty());
}

TEST_F(Operations, TheSessionPausesWhileItHasNone) {
    host.properties.set_pause_when_idle(true);
    manager.release_op(run(1).handler);
    EXPECT_TRUE(pause.is_paused_locally());
    EXPECT_TRUE(take()[kNop]);
    run(2);
    EXPECT_FALSE(pause.is_paused_locally());
}

TEST_F(Operations, CallbackFilesAreMadeOnlyWhenAskedFor) {
    const test::TempDir folder;
    Handler& handler = make(0).handler;
    host.properties.set_callback_files({.enabled = false, .directory = folder.path()});
    handler.prepare_callback_output();
    EXPECT_TRUE(folder.list().empty());

    host.properties.set_callback_files({.enabled = true, .directory = folder.path()});
    EXPECT_THROW(handler.open_callback_output(), ZeltIllegalArgumentException);
    handler.prepare_callback_output();
    zelt_log_handler_write(handler.get_result_output_handler(), "done");
    EXPECT_THAT(handler.get_callback_param_path(), testing::ContainsRegex("/kiv\\.cb\\..*\\.param$"));
    EXPECT_THAT(test::read_file(handler.get_callback_result_path()), HasSubstr("done"));
}

TEST(ApplicationAttributes, KeepTheirOrderAndTheirTypes) {
    using enum KivpApplicationAttributes::Replace;
    KivpApplicationAttributes attributes;
    attributes.add_attr_as_uint16(70, 4, kNo);
    attributes.add_attr_as_string(1, "text", kNo);
    EXPECT_THROW(attributes.add_attr_as_uint16(70, 6, kNo), ZeltIllegalStateException);
    EXPECT_THROW(attributes.add_attr_as_string(70, "", kYes), ZeltIllegalArgumentException);
    attributes.add_attr_as_uint16(70, 5, kYes);
    EXPECT_EQ(attributes.begin()->get_uint16(), 5);
    EXPECT_THROW(attributes.begin()->get_uint32(), ZeltIllegalStateException);
}

TEST(ApplicationAttributes, FromThePeerAreHeldToTheirIds) {
    KivpApplicationAttributes attributes;
    EXPECT_THROW(attributes.add_received_uint8(1, 0), ZeltIllegalArgumentException);
    EXPECT_THROW(attributes.add_received_string(63, ""), ZeltIllegalArgumentException);
    attributes.add_received_string(1, "first");
    attributes.add_received_string(1, "second");
    EXPECT_EQ(attributes.get_text_attr(), "second");
    attributes.add_received_uint64(64, 1);
    EXPECT_THROW(attributes.add_received_uint64(64, 2), ZeltIllegalStateException);
}

}  // namespace
}  // namespace _kiv::proto
