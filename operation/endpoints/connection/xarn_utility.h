#pragma once

#include "engines/xarn/src/xarn_api.h"
#include "operation/endpoints/connection/connecting.h"
#include "protocol/session/properties/settings.h"

namespace _kiv::node {

/// Opens a client's Xarn connection.
class KivnEndPointXarnUtility {
public:
    /// The datagrams go to `udp_port`, while the target's port names the connection. Returns a handle of the engine,
    /// which the caller owns. Throws `KivnException`, also when a signal ends the attempt.
    [[nodiscard]] static int connect(const ConnectTarget& target, std::uint16_t udp_port,
                                     const proto::ConnectionSettings& settings);

private:
    /// Pins the instance's thread, if processors are held for the transport and it has none yet.
    static bool set_affinity(xarn::Instance* instance);
    static bool setup(int handle, const proto::ConnectionSettings& settings);
};

}  // namespace _kiv::node
