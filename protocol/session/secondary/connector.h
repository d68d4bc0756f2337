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

    /// The address names a host and offers a transport. Of several, Xarn comes first and TCP last.
    virtual std::unique_ptr<transport::KivtTxCtrlEndPoint> connect(const SecondaryChannelAddress& address,
                                                                   const ConnectionSettings& settings,
                                                                   const ClientInteraction& interaction) const = 0;
};

}  // namespace _kiv::proto
