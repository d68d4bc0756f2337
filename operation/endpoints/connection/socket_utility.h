#pragma once

#include "operation/endpoints/connection/connecting.h"
#include "protocol/session/properties/settings.h"
#include "runtime/core/descriptor.h"

namespace _kiv::node {

/// Opens a client's TCP connection.
class KivnEndPointSocketUtility {
public:
    /// Tries the host's addresses in turn, each within the time-out, and returns the first connection. Throws
    /// `KivnException` when none can be made, or when a signal ends an attempt.
    static zelt::Descriptor connect(const ConnectTarget& target, const proto::ConnectionSettings& settings);

private:
    /// Leaves the socket in `connected` once it is.
    static std::optional<AttemptFailure> connect_to(const addrinfo& address, const proto::ConnectionSettings& settings,
                                                    ConnectProgress& progress, zelt::Descriptor& connected);
    static bool setup(int descriptor, const proto::ConnectionSettings& settings);
};

}  // namespace _kiv::node
