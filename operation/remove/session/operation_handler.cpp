#include "operation/remove/session/operation_handler.h"

#include <algorithm>
#include <utility>

#include "operation/remove/session/message_queues.h"
#include "operation/remove/session/request_properties.h"
#include "protocol/base/exception.h"
#include "protocol/messages/session/request.h"
#include "protocol/session/hosts.h"
#include "protocol/session/paths/driver_exception.h"
#include "protocol/session/paths/string_converter.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::session {
namespace {

using proto::KivpException;
using proto::msg::message_cast;
using proto::version::Feature;
using proto::version::KivpProtocolVersionUtility;
using zelt::_rt::ZeltIllegalStateException;
using Handler = KivdRemoveSessionOperationHandler;

constexpr char kSource[] = "_kiv::driver::remove::session::KivdRemoveSessionOperationHandler";

struct OptionBit {
    std::uint32_t bit;
    bool RemoveOptions::*option;
};

constexpr OptionBit kOptionBits[] = {
    {0x01, &RemoveOptions::force},     {0x02, &RemoveOptions::recursive},    {0x04, &RemoveOptions::del_empty_dir},
    {0x08, &RemoveOptions::option_08}, {0x10, &RemoveOptions::prompt_every}, {0x20, &RemoveOptions::prompt_once},
};

void require_operation_phase(int phase) {
    if (phase != Handler::kOperationPhase)
        throw KivpException(kSource);
}

}  // namespace

KivdRemoveSessionOperationHandler::KivdRemoveSessionOperationHandler(
    Links links, const node::KivnInitiatorRemoveProperties& request,
    std::unique_ptr<node::KivnRemoveListeners> listeners, std::unique_ptr<node::KivnRemoveHandlers> handlers,
    std::uint16_t opseq)
    : RefusesTransfer({opseq, kRemoveType}, links, request.get_request_settings(),
                      listeners ? std::move(listeners) : node::KivnRemoveListeners::create(), std::move(handlers)),
      initiator_(false),
      remove_listeners_(&static_cast<node::KivnRemoveListeners&>(get_listeners())),
      targets_(request.get_targets()) {
    const RemoveOptions options = request.get_remove_options();
    for (const auto [bit, option] : kOptionBits)
        set_option(bit, options.*option);
}

KivdRemoveSessionOperationHandler::KivdRemoveSessionOperationHandler(Links links, std::uint16_t opseq)
    : RefusesTransfer({opseq, kRemoveType}, links),
      initiator_(true),
      default_listeners_(node::KivnRemoveListeners::create()),
      remove_listeners_(default_listeners_.get()) {
    set_required_access(AccessType::kDelete);
}

RemoveOptions KivdRemoveSessionOperationHandler::get_remove_options() const {
    RemoveOptions options;
    for (const auto [bit, option] : kOptionBits)
        options.*option = is_option_set(bit);
    return options;
}

std::string KivdRemoveSessionOperationHandler::next_target() {
    if (!has_next_target())
        throw ZeltIllegalStateException(kSource);
    return std::move(targets_[next_target_++]);
}

node::KivnRemoveHandlers::ConfirmationHandler* KivdRemoveSessionOperationHandler::get_confirmation_handler()
    const noexcept {
    const auto* handlers = dynamic_cast<const node::KivnRemoveHandlers*>(&get_handlers());
    return handlers ? handlers->get_confirmation_handler() : nullptr;
}

bool KivdRemoveSessionOperationHandler::has_next_req_msg(int phase) {
    require_operation_phase(phase);
    const std::lock_guard lock(mutex_);
    return !prepared_ && (!initiator_ || request_passed_);
}

void KivdRemoveSessionOperationHandler::on_next_req_msg(Message& message, int phase) {
    require_operation_phase(phase);
    require_own_kind(message);
    const std::lock_guard lock(mutex_);
    if (initiator_ ? response_passed_ : request_passed_)
        throw ZeltIllegalStateException(kSource);

    if (!initiator_) {
        // The targets never travel before the keys that were agreed on are in use.
        if (!get_session_handler().is_message_protection_ready())
            return;
        fill_request(message_cast<Request>(message));
    }
    put_reason(message);
    prepared_ = true;
}

void KivdRemoveSessionOperationHandler::fill_request(Request& request) {
    if (has_opseq()) {
        request.set_operation_id(get_opseq());
        request.set_operation_type(get_optype());
    }
    if (has_feature(Feature::kOperationOptions))
        request.set_operation_options(has_opseq() ? get_own_options() : get_properties().get_sess_opts());
    if (targets_.size() < 2)
        put_single_target(request);
    else
        put_target_list(request);
    targets_sent_ = !has_next_target();
}

void KivdRemoveSessionOperationHandler::put_single_target(Request& request) {
    const proto::KivpString path = sendable_target(targets_.front(), false);
    const std::string& target = received_targets_.emplace_back(next_target());
    request.set_destination_path(path.get_data());
    input_available_ = !target.empty();
}

void KivdRemoveSessionOperationHandler::put_target_list(Request& request) {
    if (!has_feature(Feature::kTrailingTargets))
        throw KivpException(kSource, reason::kFeatureNotNegotiated);

    // A target that can never be sent fails the operation now, before any other has been removed.
    std::vector<proto::KivpString> paths;
    for (const std::string& target : targets_)
        paths.push_back(sendable_target(target, true));

    for (const proto::KivpString& path : paths) {
        zelt_log_debug(kSource, "on_next_req_msg target %s", interaction::printable(targets_[next_target_]).c_str());
        if (!request.has_destination_list_room_for(path.get_data())) {
            zelt_log_info(kSource,
                          "A size of target paths might be over limitation each message. "
                          "Remaining paths will be sent on other trailing messages during operation.");
            return;
        }
        request.add_destination_list_path(path.get_data());
        received_targets_.push_back(next_target());
        input_available_ = true;
    }
    request.add_destination_list_flags(Request::kLastTargets);
}

/// A target goes only in the form in which the peer reads it back as the same name: one cut short, or with what does
/// not convert left out, would name another entry.
proto::KivpString KivdRemoveSessionOperationHandler::sendable_target(const std::string& target, bool in_list) const {
    const KivdStringConverter& converter = get_string_converter();
    const std::string& encoding = converter.get_transfer_encoding();
    // The reason comes first: a target can be longer than a line of the log.
    const auto refused = [&](const std::string& why, const zelt::_rt::ZeltException& cause, Reason reason) {
        return KivdException(kSource, "A target was refused, as " + why + ": " + interaction::printable(target), cause,
                             reason);
    };
    const auto too_long = [&](const zelt::_rt::ZeltException& cause) {
        return refused("its path is longer in " + encoding + " than a request can carry", cause, reason::kFileSkipped);
    };
    proto::KivpString path;
    try {
        path = converter.convert(target);
    } catch (const KivdTextTooLongException& failure) {
        throw too_long(failure);
    } catch (const KivdException& failure) {
        if (failure.get_reason() != reason::kNone)
            throw;
        throw refused("it cannot be written in " + encoding + " without loss", failure, reason::kEndPointFailed);
    }
    if (!in_list)
        return path;
    try {
        return mq::require_sendable(std::move(path));
    } catch (const KivdException& failure) {
        if (failure.get_reason() != reason::kFileSkipped)
            throw;
        throw too_long(failure);
    }
}

void KivdRemoveSessionOperationHandler::on_msg_completed(Message& message, int phase) {
    require_operation_phase(phase);
    require_own_kind(message);
    zelt_log_debug(kSource, "%s ...", initiator_ ? "on_resp_msg_completed" : "on_req_msg_completed");
    const std::lock_guard lock(mutex_);
    record(initiator_ ? response_passed_ : request_passed_);
}

void KivdRemoveSessionOperationHandler::on_msg_notified(Message& message, int phase) {
    require_operation_phase(phase);
    if (!message.is_request() && !message.is_response())
        return;
    if (message.is_request() != initiator_)
        throw KivpException(kSource);

    const std::lock_guard lock(mutex_);
    bool& passed = initiator_ ? request_passed_ : response_passed_;
    if (passed)
        throw ZeltIllegalStateException(kSource);
    if (initiator_)
        req_msg_on_notified(message_cast<Request>(message));
    else if (message.has_abort())
        set_reason(message.get_abort_reason());
    record(passed);
}

void KivdRemoveSessionOperationHandler::req_msg_on_notified(const Request& request) {
    if (has_opseq() && has_feature(Feature::kOperationOptions) && request.has_operation_options())
        set_own_options(request.get_operation_options());
    if (!has_opseq() && !confirms_hello(request)) {
        zelt_log_info(kSource, "The options of the session were changed on their way.");
        set_reason(reason::kNegotiationFailed);
        return;
    }

    try {
        read_targets(request);
        input_available_ = std::ranges::any_of(received_targets_, [](const auto& target) { return !target.empty(); });
    } catch (const KivdException& failure) {
        // What is left of such a name would be the name of another file.
        zelt::_rt::report_exception(kSource, failure);
        received_targets_.clear();
        set_reason(reason::kFileNotFound);
    }
}

/// The HELLO has no protection, and one bit of it turns a benchmark into a remove. So the request repeats its options,
/// which a peer that does not compare them ignores. A client that could repeat them never asks for a version that
/// cannot.
bool KivdRemoveSessionOperationHandler::confirms_hello(const Request& request) const {
    if (request.has_operation_options())
        return request.get_operation_options() == get_properties().get_sess_opts();
    return has_feature(Feature::kOperationOptions) ||
           !KivpProtocolVersionUtility::is_available(Feature::kOperationOptions, request.get_protocol_version());
}

void KivdRemoveSessionOperationHandler::read_targets(const Request& request) {
    if (!request.has_destination_list()) {
        received_targets_.push_back(get_string_converter().invert(request.get_destination_path()));
        targets_sent_ = true;
        return;
    }
    for (std::size_t i = 0; i < request.get_destination_list_paths_count(); ++i) {
        received_targets_.push_back(get_string_converter().invert(request.get_destination_list_path(i)));
        zelt_log_debug(kSource, "req_msg_on_notified target %s",
                       interaction::printable(received_targets_.back()).c_str());
    }
    targets_sent_ = request.has_destination_list_flags(Request::kLastTargets);
}

void KivdRemoveSessionOperationHandler::record(bool& passed) {
    if (std::exchange(passed, true))
        throw ZeltIllegalStateException(kSource);
    if (!request_passed_ || !response_passed_)
        return;

    const Reason refusal = get_reason();
    if (refusal == reason::kNone && !input_available_)
        zelt_log_info(kSource, "No available input was set for making directories.");
    on_negotiated(refusal == reason::kNone && input_available_, refusal);
}

bool KivdRemoveSessionOperationHandler::has_feature(Feature feature) const {
    const proto::OperationHost& session = get_session_handler();
    return session.is_peer_proto_ver_known() &&
           KivpProtocolVersionUtility::is_available(feature, session.get_peer_proto_ver());
}

void KivdRemoveSessionOperationHandler::require_own_kind(const Message& message) const {
    if (initiator_ ? !message.is_response() : !message.is_request())
        throw KivpException(kSource);
}

}  // namespace _kiv::driver::remove::session
