#pragma once

#include <memory>

#include "protocol/session/properties/settings.h"

namespace _kiv::transport {
class KivtTxCtrlEndPoint;
}

namespace _kiv::proto {

struct ClientInteraction;

/// Opens the connections of a client's secondary channels, in the way in which the primary one was opened. Several
/// channels call it at once, each on its own thread.
class ChannelConnector {
public:
    virtual ~ChannelConnector() = default;

    /// The route names a host.
    virtual std::unique_ptr<transport::KivtTxCtrlEndPoint> connect(const ChannelRoute& route,
                                                                   const ConnectionSettings& settings,
                                                                   const ClientInteraction& interaction) const = 0;
};

}  // namespace _kiv::proto
