#include "operation/endpoints/utility.h"

#include <unistd.h>

#include "operation/endpoints/application_statistics.h"
#include "operation/endpoints/connection/connecting.h"
#include "operation/endpoints/connection/transport_connector.h"
#include "operation/endpoints/exception.h"
#include "operation/endpoints/point.h"
#include "product/services/signals.h"
#include "protocol/base/exception.h"
#include "protocol/session/interaction/default_handlers.h"
#include "protocol/session/session.h"
#include "runtime/core/std/local_time.h"
#include "transport/socket/tcp_socket.h"
#include "transport/socket/web_socket.h"
#include "transport/socket/xarn_socket.h"
#include "transport/tx_ctrl_end_point.h"
#include "transport/xarn_congestion.h"

namespace _kiv::node {
namespace {

using transport::KivtTxCtrlEndPoint;

constexpr char kSource[] = "_kiv::node::KivnEndPointUtility";

proto::ClientInteraction interaction_of(const KivnListeners& listeners, const KivnHandlers& handlers) {
    return {.host_key_confirmation = handlers.known_hosts_key_confirmation,
            .authentication = listeners.authentication,
            .messages = listeners.message,
            .operations = listeners.operation,
            .session = listeners.session,
            .connector = &TransportConnector::get_instance(),
            .connection = listeners.connection,
            .hostname_resolution = listeners.hostname_resolution,
            .proxy_authentication = handlers.ws_proxy_authentication};
}

std::unique_ptr<KivtTxCtrlEndPoint> connect_transport(const KivnInitiatorProperties& properties,
                                                      proto::ClientInteraction& interaction) {
    const std::optional<proto::Transport> transport = properties.get_transport();
    if (!transport)
        fail_connection(kSource, "Unknown transport type was detected at a node.");
    // Without a handler of the application's, the session gets one of its own that asks on the terminal.
    if (is_web_socket(*transport) && !interaction.proxy_authentication) {
        interaction.own_proxy_authentication =
            proto::interaction::handler::KivpWebSocketProxyAuthenticationEventDefaultHandler::create();
        interaction.proxy_authentication = interaction.own_proxy_authentication.get();
    }
    const proto::ChannelRoute route{.transport = *transport,
                                    .hostname = properties.get_host(),
                                    .port = properties.get_port(),
                                    .xarn_port = properties.get_xarn_port()};
    return interaction.connector->connect(route, properties.get_connection_settings(), interaction);
}

std::string transport_kind_of(const KivnInitiatorProperties& properties) {
    const std::optional<proto::Transport> transport = properties.get_transport();
    if (!transport)
        return {};
    switch (*transport) {
    case proto::Transport::kTcp: return transport::KivtSocketUtil::kind_name();
    case proto::Transport::kXarn: return transport::KivtXarnUtil::kind_name();
    case proto::Transport::kWebSocket: return transport::KivtWebSocketUtil::kind_name(false);
    case proto::Transport::kSecureWebSocket: return transport::KivtWebSocketUtil::kind_name(true);
    }
    return {};
}

}  // namespace

std::unique_ptr<proto::KivpSession> KivnEndPointUtility::create_session(
    const KivnInitiatorProperties& properties, const KivnListeners& listeners, const KivnHandlers& handlers,
    SessionProperties session_properties, proto::KivpSessionNegotiationIntercepter& interceptor) {
    proto::ClientInteraction interaction = interaction_of(listeners, handlers);
    try {
        auto end_point = connect_transport(properties, interaction);
        if (end_point->is_xarn_bound())
            session_properties->set_xarn_cong_mode_req(
                transport::congestion_flag_of(properties.get_congestion_control()));
        return proto::KivpSession::create(std::move(end_point), std::move(session_properties), interceptor,
                                          std::move(interaction));
    } catch (const proto::KivpException& failure) {
        throw KivnException(kSource, failure);
    }
}

proto::Reason KivnEndPointUtility::abort_reason_for_signal() noexcept {
    const int number = _std::signal::stored_signal();
    if (_std::signal::is_termination_signal(number))
        return reason::kApplicationAborted;
    return _std::signal::is_limit_signal(number) ? reason::kResourceSignal : reason::kNone;
}

void KivnEndPointUtility::record_failure_statistics(const KivnInitiatorProperties& properties,
                                                    proto::Reason reason) noexcept {
    const std::optional<std::tm> now = zelt_localtime_now();
    if (!now || !properties.get_app_stat_log().enabled)
        return;
    try {
        record_app_stat(properties.get_statistics_parameters(),
                        {.start_time = *now,
                         .end_time = *now,
                         .exit_reason = reason,
                         .remote_host = properties.get_host(),
                         .user = "-",
                         .application = "-",
                         .encoding = "-",
                         .security = "-",
                         .compression = "-",
                         .proto = transport_kind_of(properties),
                         .foreign = properties.get_host() + ':' + std::to_string(properties.get_port()),
                         .process_id = getpid()});
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
}

void check_signal_and_abort(KivnPoint& point) {
    if (const proto::Reason reason = KivnEndPointUtility::abort_reason_for_signal(); reason != reason::kNone)
        point.abort_once(reason);
    else if (_std::signal::is_sighup(_std::signal::stored_signal()))
        _std::signal::raise_default(SIGHUP);
}

}  // namespace _kiv::node
