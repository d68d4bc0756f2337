// The session handler's routing of a running session's messages and events, between its channels and its operations.

#include "protocol/messages/session/nop.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/signal.h"
#include "protocol/session/channel/pause_handler.h"
#include "protocol/session/evt/event.h"
#include "protocol/session/operation/operation_manager.h"
#include "protocol/session/session_handler.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using interaction::KivpMessageEvent;
using msg::KivpMessage;
using msg::KivpNopMessage;
using msg::KivpRequestMessage;
using msg::KivpResponseMessage;
using msg::KivpSignalMessage;
using msg::message_cast;
using msg::MessageKind;
using msg::MessageLevel;

constexpr char kSource[] = "_kiv::proto::KivpSessionHandler";

constexpr int kPhase = KivpSessionOperationHandler::kOperationPhase;

/// Whether the driver has done what it was asked. Throws when it has failed, and has then kept its own reason.
bool check(DriverResult result) {
    if (is_failure_code(result))
        throw KivpException(kSource);
    return result == DriverResult::kDone;
}

/// The same for what may come before the driver is loaded, or after it is gone.
bool check_if_loaded(DriverResult result) {
    return result != DriverResult::kNoDriver && check(result);
}

bool is_for_whole_session(const KivpSignalMessage& signal) {
    return !signal.get_header().has_operation_sequence();
}

void log_signal(const KivpSignalMessage& signal, const char* direction) {
    const std::string operation =
        is_for_whole_session(signal) ? "" : ", oseq=" + std::to_string(signal.get_operation_sequence());
    zelt_log_info(kSource,
                  "A signal message was %s the remote host. The session will abort in a reason specified by the "
                  "message (reason=0x%04X%s).",
                  direction, signal.get_signal(), operation.c_str());
}

// An operation without a number is negotiated with the session, and hears of its messages from the interceptor.

void tell_negotiating_op_sent(KivpSessionOperationHandler& operation, KivpMessage& message) {
    if (!operation.has_opseq())
        return;
    operation.pre_msg_completed(message, kPhase);
    operation.on_msg_completed(message, kPhase);
}

void tell_negotiating_op_failed(KivpSessionOperationHandler& operation, KivpMessage& message) {
    if (!operation.has_opseq())
        return;
    operation.pre_msg_failed(message, kPhase);
    operation.on_msg_failed(message, kPhase);
}

}  // namespace

OperationRef KivpSessionHandler::retain_operation(const KivpMessage& message, Presence presence) const {
    using Manager = KivpSessionOperationManager;
    zelt_ilog_debug(kSource, "_retainOperationHandler");
    return op_manager_->find_op(
        message.get_operation_sequence(),
        presence == Presence::kRequired ? Manager::Presence::kRequired : Manager::Presence::kOptional,
        Manager::Scope::kNegotiatingToo);
}

void KivpSessionHandler::notify_msg_event(const KivpMessage& message) const {
    if (interaction_.messages)
        interaction_.messages->on_msg_notified(KivpMessageEvent(&message));
}

std::size_t KivpSessionHandler::take_next_msgs(msg::MessageSlots& slots) {
    if (!is_established())
        return 0;
    if (const OperationRef negotiating = op_manager_->get_negotiating_op()) {
        take_negotiation_msg(*negotiating, slots);
    } else {
        op_manager_->take_op_msgs(slots);
        slots.for_each([this](const msg::MessageRef<>& message) {
            if (!message->is_signal_message())
                statistics_.count(*message, SenderCounter::kTaken);
        });
    }
    take_pending_nop(slots);
    return slots.count();
}

void KivpSessionHandler::take_negotiation_msg(Operation& operation, msg::MessageSlots& slots) {
    if (is_aborted() || !operation.has_next_req_msg(kPhase))
        return;
    msg::MessageRef<> message;
    if (is_server_side())
        message = KivpResponseMessage::create(MessageLevel::kSession);
    else
        message = KivpRequestMessage::create(MessageLevel::kSession);
    operation.on_next_req_msg(*message, kPhase);
    report_outgoing(*message);
    statistics_.count(*message, SenderCounter::kTaken);
    slots[message->get_kind()] = message;
}

void KivpSessionHandler::take_pending_nop(msg::MessageSlots& slots) {
    msg::MessageRef<>& slot = slots[MessageKind::kNop];
    if (!nop_pending_ || slot)
        return;
    slot = KivpNopMessage::create(MessageLevel::kSession);
    nop_pending_ = false;
    report_outgoing(*slot);
}

void KivpSessionHandler::msg_sent(KivpMessage& message) {
    if (!is_running())
        return;
    switch (message.get_kind()) {
    case MessageKind::kRequest: complete_req(message_cast<KivpRequestMessage>(message)); break;
    case MessageKind::kResponse: complete_resp(message_cast<KivpResponseMessage>(message)); break;
    case MessageKind::kSignal: send_sig_msg(message_cast<KivpSignalMessage>(message)); break;
    case MessageKind::kNop: return;
    default:
        if (check(op_manager_->message_sent(message)))
            statistics_.count(message, SenderCounter::kSent);
        return;
    }
    notify_state_changed();
}

void KivpSessionHandler::complete_req(KivpRequestMessage& request) {
    const OperationRef operation = retain_operation(request, Presence::kRequired);
    if (!operation)
        return;
    if (!operation->is_negotiated())
        return tell_negotiating_op_sent(*operation, request);

    if (operation->is_passive() || check_if_loaded(operation->message_sent(request)))
        statistics_.count(request, SenderCounter::kSent);
    if (request.has_request_flags(KivpRequestMessage::kFin) && !operation->is_fin_req_sent()) {
        operation->mark_fin_req_sent(request);
        zelt_log_debug(kSource, "complete_req FIN sent.");
    }
}

void KivpSessionHandler::complete_resp(KivpResponseMessage& response) {
    statistics_.count(response, SenderCounter::kSent);
    const OperationRef operation = retain_operation(response, Presence::kOptional);
    if (!operation)
        return;
    if (!operation->is_negotiated())
        return tell_negotiating_op_sent(*operation, response);

    if (response.has_status_flags(KivpResponseMessage::kFinal) && operation->is_fin_req_received() &&
        !operation->is_fin_resp_sent()) {
        operation->mark_fin_resp_sent(response);
        zelt_log_debug(kSource, "complete_resp FIN response sent.");
        op_manager_->notify_fin_exchanged(*operation);
    }
}

void KivpSessionHandler::send_sig_msg(KivpSignalMessage& signal) {
    log_signal(signal, "sent to");
    if (signal.get_signal() == reason::kIdleTimeout)
        op_manager_->mark_idle_signal_sent();
    if (check_if_loaded(op_manager_->message_sent(signal)))
        statistics_.count(signal, SenderCounter::kSent);
    if (is_for_whole_session(signal))
        abort(signal.get_signal());
}

void KivpSessionHandler::msg_send_failed(KivpMessage& message) {
    if (!is_running())
        return;
    switch (message.get_kind()) {
    case MessageKind::kRequest: return req_send_failed(message);
    case MessageKind::kResponse: return resp_send_failed(message);
    case MessageKind::kNop: return;
    default:
        if (check(op_manager_->message_send_failed(message)))
            statistics_.count(message, SenderCounter::kFailed);
    }
}

void KivpSessionHandler::req_send_failed(KivpMessage& request) {
    const OperationRef operation = retain_operation(request, Presence::kRequired);
    if (!operation)
        return;
    if (!operation->is_negotiated())
        tell_negotiating_op_failed(*operation, request);
    else if (!operation->is_passive() && check_if_loaded(operation->message_send_failed(request)))
        statistics_.count(request, SenderCounter::kFailed);
}

void KivpSessionHandler::resp_send_failed(KivpMessage& response) {
    const OperationRef operation = retain_operation(response, Presence::kOptional);
    if (!operation)
        return;
    if (operation->is_negotiated())
        statistics_.count(response, SenderCounter::kFailed);
    else
        tell_negotiating_op_failed(*operation, response);
}

void KivpSessionHandler::notify_msg(KivpMessage& message) {
    const MessageKind kind = message.get_kind();
    if (kind == MessageKind::kRequest || kind == MessageKind::kSignal)
        statistics_.count(message, ReceiverCounter::kReceived);
    if (!is_running()) {
        if (kind == MessageKind::kSignal)
            statistics_.count(message, ReceiverCounter::kHandled);
        return;
    }

    try {
        switch (kind) {
        case MessageKind::kRequest: notify_req_msg(message_cast<KivpRequestMessage>(message)); break;
        case MessageKind::kResponse: notify_resp_msg(message_cast<KivpResponseMessage>(message)); break;
        case MessageKind::kSignal: notify_sig_msg(message_cast<KivpSignalMessage>(message)); break;
        case MessageKind::kNop: notify_nop_msg(message_cast<KivpNopMessage>(message)); break;
        default: notify_op_msg(message);
        }
    } catch (...) {
        notify_msg_event(message);
        throw;
    }
    notify_msg_event(message);
    if (kind == MessageKind::kRequest || kind == MessageKind::kResponse || kind == MessageKind::kSignal)
        notify_state_changed();
}

void KivpSessionHandler::notify_op_msg(KivpMessage& message) {
    const OperationRef operation = retain_operation(message, Presence::kRequired);
    if (!operation || !operation->is_negotiated())
        throw KivpException(kSource);
    statistics_.count(message, ReceiverCounter::kReceived);
    if (check(operation->message_received(message)))
        statistics_.count(message, ReceiverCounter::kHandled);
}

void KivpSessionHandler::notify_negotiating_op(Operation& operation, KivpMessage& message) {
    operation.pre_msg_notified(message, kPhase);
    statistics_.count(message, ReceiverCounter::kHandled);
    operation.on_msg_notified(message, kPhase);
}

void KivpSessionHandler::notify_req_msg(KivpRequestMessage& request) {
    const OperationRef operation = retain_operation(request, Presence::kOptional);
    if (!operation || (request.has_operation_indicator() && !operation->is_opseq(request.get_operation_id())))
        return;
    if (!operation->is_negotiated())
        return notify_negotiating_op(*operation, request);

    if (!operation->is_passive())
        check(operation->message_received(request));
    statistics_.count(request, ReceiverCounter::kHandled);
    if (request.has_request_flags(KivpRequestMessage::kFin) && !operation->is_fin_req_received()) {
        operation->mark_fin_req_received(request);
        zelt_log_debug(kSource, "notify_req_msg FIN received.");
    }
}

void KivpSessionHandler::notify_resp_msg(KivpResponseMessage& response) {
    const OperationRef operation = retain_operation(response, Presence::kOptional);
    if (!operation)
        return;
    if (!operation->is_negotiated())
        return notify_negotiating_op(*operation, response);

    if (response.has_status_flags(KivpResponseMessage::kFinal) && !operation->is_fin_resp_received()) {
        operation->mark_fin_resp_received(response);
        zelt_log_debug(kSource, "notify_resp_msg FIN response received.");
        op_manager_->notify_fin_exchanged(*operation);
    }
}

void KivpSessionHandler::notify_sig_msg(KivpSignalMessage& signal) {
    const OperationRef operation = retain_operation(signal, Presence::kOptional);
    if (operation && !operation->is_negotiated()) {
        notify_negotiating_op(*operation, signal);
    } else {
        log_signal(signal, "received from");
        if (!operation || check_if_loaded(operation->message_received(signal)))
            statistics_.count(signal, ReceiverCounter::kHandled);
    }
    // Also under an operation that is negotiating, which would wait for ever for the answer of a peer that has gone.
    if (is_for_whole_session(signal)) {
        nop_pending_ = true;
        abort(signal.get_signal());
    }
}

void KivpSessionHandler::notify_nop_msg(const KivpNopMessage& nop) {
    if (nop.has_flags(KivpNopMessage::kPause))
        pause_->pause(PauseSide::kRemote);
    else if (nop.has_flags(KivpNopMessage::kResume))
        pause_->unpause(PauseSide::kRemote);
}

void KivpSessionHandler::on_end_of_receiving() {
    if (!is_established())
        return;
    const DriverResult result = op_manager_->no_further_messages();
    notify_state_changed();
    check(result);
}

std::unique_ptr<evt::KivpEvent> KivpSessionHandler::take_driver_event() {
    std::unique_ptr<evt::KivpEvent> event;
    check_if_loaded(op_manager_->take_driver_event(event));
    return event;
}

void KivpSessionHandler::give_driver_event(std::unique_ptr<evt::KivpEvent> event) {
    if (event)
        check(op_manager_->event_done(*event));
}

void KivpSessionHandler::give_unit_size_event(const evt::KivpEvent& event) {
    check_if_loaded(op_manager_->event_received(event));
}

}  // namespace _kiv::proto
