#pragma once

#include "engines/xarn/src/xarn_api.h"
#include "operation/endpoints/connection/connecting.h"
#include "protocol/session/properties/settings.h"

namespace _kiv::node {

/// Opens a client's Xarn connection.
class KivnEndPointXarnUtility {
public:
    /// The datagrams go to `udp_port`, while the target's port names the connection. Tries the host's addresses in
    /// turn, each within the time-out, and returns a handle of the engine for the first connection, which the caller
    /// owns. Throws `KivnException` when none can be made, or when a signal ends an attempt.
    [[nodiscard]] static int connect(const ConnectTarget& target, std::uint16_t udp_port,
                                     const proto::ConnectionSettings& settings);

private:
    /// Leaves the handle in `connected` once it is.
    static std::optional<AttemptFailure> connect_to(const addrinfo& physical, const addrinfo& logical,
                                                    const proto::ConnectionSettings& settings,
                                                    ConnectProgress& progress, int& connected);
    /// Pins the instance's thread, if processors are held for the transport and it has none yet.
    static bool set_affinity(xarn::Instance* instance);
    static bool setup(int handle, const proto::ConnectionSettings& settings);
};

}  // namespace _kiv::node
