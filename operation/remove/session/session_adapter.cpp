#include "operation/remove/session/session_adapter.h"

#include "protocol/base/exception.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/signal.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::session {
namespace {

using proto::DriverResult;
using proto::msg::KivpMessage;
using proto::msg::KivpRequestMessage;
using proto::msg::KivpSignalMessage;
using proto::msg::message_cast;

constexpr char kInitiatorSource[] = "_kiv::driver::remove::session::KivdrSessionInitiator";
constexpr char kResponderSource[] = "_kiv::driver::remove::session::KivdrSessionResponder";

bool is_fin(KivpMessage& request) {
    return message_cast<KivpRequestMessage>(request).has_request_flags(KivpRequestMessage::kFin);
}

/// 0 for the notice that only follows an abort, and for any other message.
Reason abort_reason_of(KivpMessage& message) {
    if (!message.is_signal_message())
        return reason::kNone;
    const Reason reason = message_cast<KivpSignalMessage>(message).get_signal();
    return reason == reason::kNoMoreMessages ? reason::kNone : reason;
}

}  // namespace

DriverResult report_sent(KivpMessage& message, ApplicationHandler& handler) {
    if (message.is_request())
        handler.on_req_sent(is_fin(message));
    else if (const Reason reason = abort_reason_of(message); reason != reason::kNone)
        handler.on_signal_sent(reason);
    return DriverResult::kDone;
}

DriverResult report_send_failed(KivpMessage& message, ApplicationHandler& handler) {
    if (message.is_file_request())
        zelt_log_info(kInitiatorSource, "A file request was failed.");
    else if (message.is_file_response())
        zelt_log_info(kResponderSource, "A file response was failed.");
    else if (const Reason reason = abort_reason_of(message); reason != reason::kNone)
        handler.on_signal_failed(reason);
    // Any other answer would hide the transport's own exception, which the session is about to handle.
    return DriverResult::kDone;
}

void report_request(const char* source, KivpMessage& message, ApplicationHandler& handler) {
    const auto& request = message_cast<KivpRequestMessage>(message);
    if (request.has_module_control()) {
        const std::uint8_t module_number = request.get_module_control_module_type();
        if (module_number == 0)
            throw proto::KivpException(source);
        if (request.has_module_control_flags(KivpRequestMessage::kModuleFinished))
            handler.notify_req_module_finished(module_number);
    }
    handler.on_req_received(is_fin(message));
}

bool report_signal(KivpMessage& message, ApplicationHandler& handler) {
    const auto& signal = message_cast<KivpSignalMessage>(message);
    if (!signal.is_valid_signal())
        return false;
    handler.on_signal_received(signal.get_signal());
    return signal.get_signal() == reason::kNoMoreMessages;
}

}  // namespace _kiv::driver::remove::session
