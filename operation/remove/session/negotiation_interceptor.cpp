#include "operation/remove/session/negotiation_interceptor.h"

#include "operation/remove/session/request_properties.h"
#include "runtime/core/thread.h"

namespace _kiv::driver::remove::session {
namespace {

using proto::NegotiationProgress;
using proto::msg::KivpMessage;
using proto::version::Feature;
using Base = _session::KivdSessionNegotiationIntercepter;

constexpr int kPhase = KivdRemoveSessionOperationHandler::kOperationPhase;

// What a run starts after the login: the runners (file monitor and file responder, or file finder, requester and
// remover), and the session's sender, encrypter, decrypter, receiver and event handler.
constexpr std::size_t kClientThreads = 7;
constexpr std::size_t kServingThreads = 8;

// The operation's own messages are the request and the response that follow the first response.

bool is_operation_msg_before(NegotiationProgress before, const KivpMessage& message) {
    return (before == NegotiationProgress::kResponse && message.is_request()) ||
           (before == NegotiationProgress::kRequest && message.is_response());
}

bool is_operation_msg_after(NegotiationProgress after, const KivpMessage& message) {
    return (after == NegotiationProgress::kRequest && message.is_request()) ||
           (after == NegotiationProgress::kSecondResponse && message.is_response());
}

}  // namespace

KivdrSessionNegotiationIntercepter::KivdrSessionNegotiationIntercepter(
    KivdRemoveSessionOperationHandler& handler, const node::KivnInitiatorRemoveProperties& request)
    : RefusesTransfer(handler.get_properties(), request.get_login_settings(), handler.get_listeners().authentication),
      handler_(handler),
      single_target_(request.get_target_count() < 2),
      // The server takes the key exchange apart with its private key.
      peer_busy_after_(Progress::kHello),
      threads_of_run_(kClientThreads) {
    bind_operation_handler(handler);
}

KivdrSessionNegotiationIntercepter::KivdrSessionNegotiationIntercepter(KivdRemoveSessionOperationHandler& handler,
                                                                       const node::KivnResponderProperties& properties)
    : RefusesTransfer(handler.get_properties(), properties.get_serving_settings()),
      handler_(handler),
      single_target_(false),
      // The client signs its login.
      peer_busy_after_(Progress::kResponse),
      threads_of_run_(kServingThreads) {
    bind_operation_handler(handler);
}

KivdRemoveSessionOperationHandler::Links KivdrSessionNegotiationIntercepter::get_links() const {
    return {&get_session_properties(), &handler_.get_session_handler(), &get_string_converter()};
}

void KivdrSessionNegotiationIntercepter::on_next_msg(Properties& properties, Progress before, Message& message) {
    Base::on_next_msg(properties, before, message);
    if (is_operation_msg_before(before, message))
        handler_.on_next_req_msg(message, kPhase);
}

void KivdrSessionNegotiationIntercepter::on_complete(Properties& properties, Progress before, Message& message) {
    Base::on_complete(properties, before, message);
    if (is_operation_msg_before(before, message))
        handler_.pre_msg_completed(message, kPhase);
}

void KivdrSessionNegotiationIntercepter::on_completed(Properties& properties, Progress after, Message& message) {
    Base::on_completed(properties, after, message);
    if (is_operation_msg_after(after, message))
        handler_.on_msg_completed(message, kPhase);
    if (after == peer_busy_after_)
        zelt::_rt::ZeltThread::reserve(threads_of_run_);
}

void KivdrSessionNegotiationIntercepter::on_fail(Properties& properties, Progress before, Message& message) {
    Base::on_fail(properties, before, message);
    if (is_operation_msg_before(before, message))
        handler_.pre_msg_failed(message, kPhase);
}

void KivdrSessionNegotiationIntercepter::on_failed(Properties& properties, Progress after, Message& message) {
    Base::on_failed(properties, after, message);
    if (is_operation_msg_after(after, message))
        handler_.on_msg_failed(message, kPhase);
}

void KivdrSessionNegotiationIntercepter::on_notified(Properties& properties, Progress after, Message& message) {
    Base::on_notified(properties, after, message);
    if (is_operation_msg_after(after, message))
        handler_.on_msg_notified(message, kPhase);
}

void KivdrSessionNegotiationIntercepter::add_to_hello(proto::msg::KivpHelloMessage& hello) {
    proto::version::FeatureSet not_needed = {Feature::kSecondaryChannels, Feature::kNoApplicationIO};
    for (auto id = static_cast<int>(Feature::kVersionExtension); id <= static_cast<int>(Feature::kLast); ++id)
        not_needed.insert(static_cast<Feature>(id));
    if (single_target_)
        not_needed.insert(Feature::kTrailingTargets);
    modify_proto_ver("sess::intercepter::remove", hello, not_needed);
}

}  // namespace _kiv::driver::remove::session
