#pragma once

#include "protocol/session/secondary/connector.h"

namespace _kiv::node {

/// Opens the connection of any channel of a client, over any transport. Throws `KivnException`.
class TransportConnector final : public proto::ChannelConnector {
public:
    static const TransportConnector& get_instance() noexcept;

    std::unique_ptr<transport::KivtTxCtrlEndPoint> connect(const proto::ChannelRoute& route,
                                                           const proto::ConnectionSettings& settings,
                                                           const proto::ClientInteraction& interaction) const override;
};

}  // namespace _kiv::node
