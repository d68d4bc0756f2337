#include "operation/endpoints/connection/transport_connector.h"

#include "operation/endpoints/connection/socket_utility.h"
#include "operation/endpoints/connection/web_socket_utility.h"
#include "operation/endpoints/connection/xarn_utility.h"
#include "protocol/session/setup.h"
#include "transport/tx_ctrl_end_point.h"

namespace _kiv::node {
namespace {

using transport::KivtTxCtrlEndPoint;

constexpr char kSource[] = "_kiv::node::KivnEndPointUtility";

}  // namespace

const TransportConnector& TransportConnector::get_instance() noexcept {
    static const TransportConnector instance;
    return instance;
}

std::unique_ptr<KivtTxCtrlEndPoint> TransportConnector::connect(const proto::ChannelRoute& route,
                                                                const proto::ConnectionSettings& settings,
                                                                const proto::ClientInteraction& interaction) const {
    using proto::Transport;
    const ConnectTarget target{route.hostname, route.port, interaction.hostname_resolution, interaction.connection};
    switch (route.transport) {
    case Transport::kXarn:
        return KivtTxCtrlEndPoint::create_xarn(KivnEndPointXarnUtility::connect(target, route.xarn_port, settings),
                                               settings.xarn.creation_value());
    case Transport::kWebSocket:
    case Transport::kSecureWebSocket: {
        proto::ConnectionSettings own = settings;
        own.ws.plain = route.transport == Transport::kWebSocket;
        return KivtTxCtrlEndPoint::create_ws(
            KivnEndPointWebSocketUtility::connect(target, own, interaction.proxy_authentication), !own.ws.plain);
    }
    case Transport::kTcp:
        return KivtTxCtrlEndPoint::create_tcp(KivnEndPointSocketUtility::connect(target, settings).release());
    }
    zelt::_rt::throw_internal_error(kSource);
}

}  // namespace _kiv::node
