// The half of the operation manager through which the session's threads and the drivers exchange work. A driver is
// called without the registry's lock, and with a reference on its operation.

#include "protocol/base/exception.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/session/channel/pause_handler.h"
#include "protocol/session/evt/event.h"
#include "protocol/session/hosts.h"
#include "protocol/session/operation/operation_manager.h"
#include "protocol/session/paths/string_converter.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using _kiv::driver::remove::interaction::printable;
using Handler = KivpSessionOperationHandler;
using Manager = KivpSessionOperationManager;
using msg::KivpMessage;
using msg::KivpRequestMessage;
using msg::KivpResponseMessage;
using msg::MessageKind;
using msg::MessageLevel;
using msg::MessageRef;
using msg::MessageSlots;

constexpr char kSource[] = "_kiv::proto::KivpSessionOperationManager";

template <class Subject>
DriverResult notify(const Manager& manager, DriverResult (Handler::*notice)(Subject&), Subject& subject) {
    const OperationRef operation =
        manager.find_op(subject.get_operation_sequence(), Manager::Presence::kOptional, Manager::Scope::kRegistered);
    return operation ? (*operation.*notice)(subject) : DriverResult::kDone;
}

void append_modifier(KivpResponseMessage& response, const KivpEnvironmentVariableModifier& result, bool last,
                     const driver::KivdStringConverter& converter) {
    using Wire = msg::_struct::body::KivpStructSessionEnvironmentModifier;
    constexpr auto kShown = driver::KivdStringConverter::Conversion::kLenient;

    const auto command = static_cast<std::uint8_t>(result.command);
    zelt_log_debug(kSource, "prepare_resp_msg env_modifier_as_resp %u, %d, %s, %s, %u", command, result.overwrite,
                   printable(result.name).c_str(), printable(result.value).c_str(), result.error_code);
    response.set_environment_modifier_command(command);
    if (result.overwrite)
        response.add_environment_modifier_flags(Wire::kOverwrite);
    if (last)
        response.add_environment_modifier_flags(Wire::kLast);
    response.set_environment_modifier_name(converter.convert(result.name, kShown).get_data());
    response.set_environment_modifier_value(converter.convert(result.value, kShown).get_data());
    response.set_environment_modifier_error_code(result.error_code);
    response.append_environment_modifier();
}

}  // namespace

/// Visits each operation at most once, going on from where the last round stopped, until `visit` answers true.
template <class Visit>
bool KivpSessionOperationManager::visit_in_turn(std::size_t& cursor, Visit visit) {
    for (std::size_t visited = 0;; ++visited) {
        OperationRef operation;
        {
            const std::lock_guard lock(mutex_);
            if (visited >= registry_.size())
                return false;
            operation = OperationRef(registry_[cursor]);
            cursor = (cursor + 1) % registry_.size();
        }
        if (operation && visit(*operation))
            return true;
    }
}

std::vector<OperationRef> KivpSessionOperationManager::registered_ops() const {
    const std::lock_guard lock(mutex_);
    std::vector<OperationRef> operations;
    for (Handler* handler : registry_) {
        if (OperationRef operation{handler})
            operations.push_back(std::move(operation));
    }
    return operations;
}

void KivpSessionOperationManager::take_op_msgs(MessageSlots& slots) {
    visit_in_turn(message_cursor_, [&](Handler& handler) { return take_msgs_of(handler, slots); });
    take_session_msgs(slots);
}

/// True when the operation has had its turn.
bool KivpSessionOperationManager::take_msgs_of(Handler& handler, MessageSlots& slots) {
    if (handler.is_passive())
        return on_finalize(handler, slots);
    if (handler.has_driver())
        handler.set_started();
    // Before the test for a start: an operation is also aborted when its driver could not be made.
    if (handler.is_abort_requested())
        return take_abort_msgs(handler, slots);
    if (!handler.is_started())
        return false;

    const DriverAnswer finished = handler.is_sending_finished();
    if (is_failure_code(finished.result))
        throw zelt::_rt::ZeltException(kSource);
    return finished.value ? on_finalize(handler, slots) : take_driver_msgs(handler, slots);
}

bool KivpSessionOperationManager::take_abort_msgs(Handler& handler, MessageSlots& slots) {
    MessageRef<>& signal = slots[MessageKind::kSignal];
    const bool taken = handler.get_abort_signal(signal);
    if (taken)
        handler.stamp_op_msg(*signal);
    return (handler.is_abort_signalled() && on_finalize(handler, slots)) || taken;
}

bool KivpSessionOperationManager::take_driver_msgs(Handler& handler, MessageSlots& slots) {
    if (!slots.empty())
        return true;
    MessageSlots offered;
    if (is_failure_code(handler.take_next_messages(offered)))
        throw KivpException(kSource);
    if (offered.empty())
        return false;

    const bool aborted = host_.is_aborted();
    offered.for_each([&](MessageRef<>& message) {
        if (aborted && !message->is_signal_message())
            return;
        handler.stamp_op_msg(*message);
        host_.report_outgoing(*message);
        const MessageKind kind = message->get_kind();
        slots[kind] = std::move(message);
    });
    // Dropped messages leave the sender with nothing, though there may be more to drop.
    if (aborted)
        host_.wake_sender();

    if (const MessageRef<>& signal = slots[MessageKind::kSignal]) {
        if (!handler.has_opseq() || reason::ends_session(signal->get_abort_reason()))
            slots.end_of_stream = true;
    }
    return true;
}

void KivpSessionOperationManager::take_session_msgs(MessageSlots& slots) {
    const auto fill = [&](MessageKind kind, auto take) {
        MessageRef<>& slot = slots[kind];
        if (!slot && (slot = take()))
            host_.report_outgoing(*slot);
    };
    fill(MessageKind::kSignal, [&] { return take_idle_signal(); });
    fill(MessageKind::kNop, [&] { return pause_handler_.take_next_nop(); });
    fill(MessageKind::kResponse, [&] { return take_environment_response(); });
}

msg::MessageRef<> KivpSessionOperationManager::take_environment_response() {
    const std::lock_guard lock(mutex_);
    return std::move(environment_response_);
}

/// The FIN exchange: our request first, then our response once the peer's request has come.
bool KivpSessionOperationManager::on_finalize(Handler& handler, MessageSlots& slots) {
    if (host_.is_aborted())
        return false;
    // The environment's results must not come after the FIN that ends the session.
    take_session_msgs(slots);
    if (!handler.has_opseq() || handler.is_passive())
        slots.end_of_stream = true;

    if (!handler.is_fin_req_queued()) {
        if (slots[MessageKind::kRequest])
            return false;
        auto request = KivpRequestMessage::create(MessageLevel::kSession);
        request->add_request_flags(KivpRequestMessage::kFin);
        handler.stamp_req_msg(*request);
        handler.mark_fin_req_queued(*request);
        zelt_log_debug(kSource, "on_finalize done (req=%p, FIN).", static_cast<void*>(request.get()));
        slots[MessageKind::kRequest] = std::move(request);
        return true;
    }
    if (handler.is_fin_req_received() && !handler.is_fin_resp_queued() && !slots[MessageKind::kResponse]) {
        auto response = KivpResponseMessage::create(MessageLevel::kSession);
        response->add_status_flags(KivpResponseMessage::kFinal);
        handler.stamp_resp_msg(*response);
        handler.mark_fin_resp_queued(*response);
        zelt_log_debug(kSource, "on_finalize done (resp=%p, FIN).", static_cast<void*>(response.get()));
        slots[MessageKind::kResponse] = std::move(response);
        return true;
    }
    return false;
}

DriverResult KivpSessionOperationManager::take_driver_event(std::unique_ptr<evt::KivpEvent>& event) {
    DriverResult result = DriverResult::kDone;
    visit_in_turn(event_cursor_, [&](Handler& handler) {
        if (!handler.is_passive())
            result = handler.take_next_event(event);
        return result != DriverResult::kDone || event;
    });
    return result;
}

DriverResult KivpSessionOperationManager::message_sent(KivpMessage& message) {
    return notify(*this, &Handler::message_sent, message);
}

DriverResult KivpSessionOperationManager::message_send_failed(KivpMessage& message) {
    return notify(*this, &Handler::message_send_failed, message);
}

DriverResult KivpSessionOperationManager::message_received(KivpMessage& message) {
    return notify(*this, &Handler::message_received, message);
}

DriverResult KivpSessionOperationManager::event_done(const evt::KivpEvent& event) {
    return notify(*this, &Handler::event_done, event);
}

DriverResult KivpSessionOperationManager::event_failed(const evt::KivpEvent& event) {
    return notify(*this, &Handler::event_failed, event);
}

DriverResult KivpSessionOperationManager::event_received(const evt::KivpEvent& event) {
    return notify(*this, &Handler::event_received, event);
}

/// An operation that misses one of these notices waits for ever, so one that fails does not stop the walk.
DriverResult KivpSessionOperationManager::broadcast(DriverResult (Handler::*notice)()) {
    DriverResult first = DriverResult::kDone;
    for (const OperationRef& operation : registered_ops()) {
        const DriverResult result = (*operation.*notice)();
        if (first == DriverResult::kDone)
            first = result;
    }
    return first;
}

DriverResult KivpSessionOperationManager::no_transport_work_anymore() {
    return broadcast(&Handler::no_transport_work_anymore);
}

DriverResult KivpSessionOperationManager::no_further_messages() {
    return broadcast(&Handler::no_further_messages);
}

DriverAnswer KivpSessionOperationManager::are_all_sendings_finished() {
    for (const OperationRef& operation : registered_ops()) {
        if (operation->is_passive())
            continue;
        if (const DriverAnswer finished = operation->is_sending_finished(); !finished.value)
            return finished;
    }
    return {.value = true};
}

void KivpSessionOperationManager::notify_fin_exchanged(Handler& handler) {
    if (!handler.is_fin_resp_sent() || !handler.is_fin_resp_received() || handler.is_passive())
        return;
    // An operation that was aborted for want of a driver has nobody to tell.
    if (handler.has_driver() && is_failure_code(handler.no_further_messages()))
        throw KivpException(kSource);
}

void KivpSessionOperationManager::prepare_resp_msg() {
    KivpEnvironmentVariableModifierSet& results = host_.get_properties().get_env_modifier_responses();
    if (!results.has_entries() || !results.is_initialized() || !results.is_fixed())
        return;
    const driver::KivdStringConverter& converter = get_string_converter();

    zelt_log_debug(kSource, "prepare_resp_msg env-modifiers ...");
    auto response = KivpResponseMessage::create(MessageLevel::kSession);
    for (results.rewind(); results.has_next();) {
        const KivpEnvironmentVariableModifier result = results.next();
        append_modifier(*response, result, !results.has_next(), converter);
    }
    zelt_log_debug(kSource, "prepare_resp_msg env-modifiers done.");

    const std::lock_guard lock(mutex_);
    environment_response_ = std::move(response);
    host_.wake_sender();
}

}  // namespace _kiv::proto
