/*
 * Answers a HELLO that claims a place as a secondary channel of a running session. The connection
 * is offered to the session that the registry finds, and an exception on the way is turned into a
 * reason for the peer. Ownership decides who answers: a channel that takes the connection answers
 * for itself, and otherwise the connection is still with `accepted` and gets its answer here.
 */
#include "protocol/session/secondary/binding.h"

#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/response.h"
#include "protocol/session/channel/primary_channel.h"
#include "protocol/session/session.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using zelt::_rt::report_current_exception;

constexpr char kSource[] = "_kiv::proto::KivpServerSession";

Reason offer_to_session(KivpSessionPrimaryChannel& accepted, const msg::KivpHelloMessage& hello) {
    // The body always has room for one, so on the wire a missing identifier is one of zeros.
    const KivpSessionIdentifier identifier(hello.get_secondary_channel_data1());
    if (identifier == KivpSessionIdentifier(zelt::ByteView()))
        return reason::kNoSessionId;

    const HeldEndPoint end_point = KivpSession::acquire_ep(identifier);
    if (!end_point)
        return reason::kUnknownEndPoint;
    // The hold lasts until this function returns, so the end point cannot be unregistered while
    // one of its channels is being bound.
    end_point->add_secondary_channel({.accepted = accepted,
                                      .channel_number = hello.get_secondary_channel_value(),
                                      .encrypted = hello.get_secondary_channel_data2(),
                                      .mac = hello.get_secondary_channel_data3()});
    return reason::kNone;
}

// To be called from within a handler, since it throws the current exception again to sort it. The
// bind exception is itself a `KivpException`, so it has to be caught first.
Reason refusal_for_current_exception() noexcept {
    try {
        throw;
    } catch (const KivpSecondaryChannelBindException& refusal) {
        if (refusal.get_cannot_acquire())
            return reason::kChannelShutDown;
        zelt_log_debug(kSource, "%s", refusal.what());
        return reason::kChannelBindFailed;
    } catch (const KivpException& failure) {
        report_current_exception(kSource);
        // A reason of 0 would tell the peer that it had been accepted.
        return failure.get_reason() != reason::kNone ? failure.get_reason() : reason::kInternalError;
    } catch (const zelt::_rt::ZeltException&) {
        report_current_exception(kSource);
        return reason::kInternalError;
    } catch (...) {
        report_current_exception(kSource);
        return reason::kUnexpectedError;
    }
}

}  // namespace

Reason bind_secondary(KivpSessionPrimaryChannel& accepted, const msg::KivpHelloMessage& hello) noexcept {
    Reason result = reason::kNone;
    try {
        result = offer_to_session(accepted, hello);
    } catch (...) {
        result = refusal_for_current_exception();
    }
    // A failed send is logged and leaves the result as it was.
    try {
        // A channel that has taken the connection has answered it, or closed it.
        if (transport::KivtEndPoint* const refused = accepted.find_transport())
            send_bind_resp(*refused, result);
    } catch (...) {
        report_current_exception(kSource);
    }
    return result;
}

void send_bind_resp(transport::KivtEndPoint& end_point, Reason result) {
    const auto response = msg::KivpResponseMessage::create(msg::MessageLevel::kSession);
    if (result != reason::kNone)
        response->set_error_code(result);
    response->prepare();
    end_point.send_msg(*response);
}

}  // namespace _kiv::proto
