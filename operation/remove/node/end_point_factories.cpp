// The ways to an end point whose operation has been accepted.

#include "operation/endpoints/exception.h"
#include "operation/endpoints/utility.h"
#include "operation/remove/node/end_point.h"
#include "operation/remove/session/negotiation_interceptor.h"
#include "protocol/base/exception.h"
#include "protocol/base/transport_exception.h"
#include "protocol/session/server_session.h"
#include "runtime/core/exception.h"

namespace _kiv::node {
namespace {

using driver::remove::kRemoveType;
using proto::KivpException;
using proto::KivpSession;

constexpr char kSource[] = "_kiv::node::KivnEndPointRemove";

constexpr std::chrono::seconds kStatisticsInterval{1};
/// No socket call blocks longer while the session negotiates, so that a signal is noticed.
constexpr std::uint32_t kNegotiationCallSeconds = 3;

template <class Steps>
void negotiate(Steps steps) {
    try {
        steps();
    } catch (const transport::io::KivtIOException& failure) {
        throw KivnException(kSource, failure);
    } catch (const KivpException& failure) {
        throw KivnException(kSource, failure);
    }
}

util::KivuStatisticsRecorderDefaultParameters statistics_parameters_of(const KivnInitiatorProperties& request,
                                                                       const KivnListeners& listeners) {
    util::KivuStatisticsRecorderDefaultParameters parameters = request.get_statistics_parameters();
    parameters.set_tcp_value(listeners.tcp_statistics);
    parameters.set_xarn_value(listeners.xarn_statistics);
    parameters.set_ws_value(listeners.ws_statistics);
    parameters.set_param_a(listeners.application_statistics);
    return parameters;
}

}  // namespace

std::unique_ptr<KivnEndPointRemove> KivnEndPointRemove::build_end_point(const KivnInitiatorRemoveProperties& request,
                                                                        std::unique_ptr<KivnRemoveListeners> listeners,
                                                                        std::unique_ptr<KivnRemoveHandlers> handlers) {
    if (!handlers)
        handlers = KivnRemoveHandlers::create();
    auto session_properties = KivnEndPointUtility::create_session_properties(kRemoveType, request, *handlers);
    auto handler = std::make_shared<Handler>(Handler::Links{.properties = session_properties.get()}, request,
                                             std::move(listeners), std::move(handlers));
    auto interceptor = std::make_unique<Interceptor>(*handler, request);
    const auto parameters = statistics_parameters_of(request, handler->get_listeners());

    auto session = KivnEndPointUtility::create_session(request, handler->get_listeners(), handler->get_handlers(),
                                                       std::move(session_properties), *interceptor);
    session->set_transport_timeout(request.get_transport_timeout(), kNegotiationCallSeconds);
    session->set_bwmgt(request.get_max_send_rate(), request.get_max_receive_rate(), request.get_disable_rate_control());
    session->start_recording(kStatisticsInterval, parameters);
    try {
        negotiate([&] {
            session->connect(*handler);
            session->await_op_acceptance(handler);
        });
    } catch (...) {
        // A run that ends here has no end point to take the last sample; without it the statistics would say that
        // the key exchange and the login sent nothing. What ended the run is still the failure to report.
        try {
            session->record(true);
        } catch (...) {
            zelt::_rt::report_current_exception(kSource);
        }
        throw;
    }
    session->set_transport_timeout(request.get_transport_timeout());

    auto end_point = std::make_unique<KivnEndPointRemove>(Side::kClient, std::move(session), std::move(interceptor),
                                                          std::move(handler), request);
    end_point->set_statistics_parameters(parameters);
    end_point->set_congestion_control(request.get_congestion_control());
    return end_point;
}

std::unique_ptr<KivnEndPointRemove> KivnEndPointRemove::accept(
    const KivnResponderProperties& properties, std::unique_ptr<proto::KivpSessionProperties> session_properties,
    const OpenSession& open) {
    auto handler = std::make_shared<Handler>(Handler::Links{.properties = session_properties.get()});
    auto interceptor = std::make_unique<Interceptor>(*handler, properties);

    std::unique_ptr<KivpSession> session;
    negotiate([&] {
        const auto server = open(std::move(session_properties), *interceptor);
        server->set_transport_timeout(properties.get_transport_timeout());
        session = server->accept(handler.get());
        // Another application's request may name a destination too, and does not mean that it is to go.
        if (session->get_properties().get_app_type() != kRemoveType) {
            session->abort(reason::kNegotiationFailed);
            throw KivpException(kSource, "The client has not asked for a remove.", reason::kNegotiationFailed);
        }
        session->await_op_acceptance(handler);
    });
    return std::make_unique<KivnEndPointRemove>(Side::kServing, std::move(session), std::move(interceptor),
                                                std::move(handler), properties);
}

std::unique_ptr<KivnEndPointRemove> KivnEndPointRemove::create_further(KivpSession& session, Interceptor& interceptor,
                                                                       std::shared_ptr<Handler> handler,
                                                                       const KivnInitiatorRemoveProperties& request) {
    const auto parameters = statistics_parameters_of(request, handler->get_listeners());
    auto end_point =
        std::make_unique<KivnEndPointRemove>(Side::kClient, session, interceptor, std::move(handler), request);
    end_point->set_statistics_parameters(parameters);
    return end_point;
}

}  // namespace _kiv::node
