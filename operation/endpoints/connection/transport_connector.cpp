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

std::unique_ptr<KivtTxCtrlEndPoint> TransportConnector::connect(const proto::SecondaryChannelAddress& address,
                                                                const proto::ConnectionSettings& settings,
                                                                const proto::ClientInteraction& interaction) const {
    const ConnectTarget target{address.hostname, address.port, interaction.hostname_resolution, interaction.connection};
    if (address.xarn) {
        return KivtTxCtrlEndPoint::create_xarn(KivnEndPointXarnUtility::connect(target, address.xarn_port, settings),
                                               settings.xarn.creation_value());
    }
    if (address.wss || address.ws) {
        proto::ConnectionSettings own = settings;
        own.ws.plain = address.ws;
        return KivtTxCtrlEndPoint::create_ws(
            KivnEndPointWebSocketUtility::connect(target, own, interaction.proxy_authentication), !own.ws.plain);
    }
    if (address.tcp)
        return KivtTxCtrlEndPoint::create_tcp(KivnEndPointSocketUtility::connect(target, settings).release());
    fail_connection(kSource, "Unknown transport type was detected at a node.");
}

}  // namespace _kiv::node
