#pragma once

#include "operation/endpoints/connection/connecting.h"
#include "protocol/session/properties/settings.h"
#include "runtime/core/descriptor.h"

namespace _kiv::node {

/// Opens a client's TCP connection.
class KivnEndPointSocketUtility {
public:
    /// Tries only the host's first address. Throws `KivnException`, also when a signal ends the attempt.
    static zelt::Descriptor connect(const ConnectTarget& target, const proto::ConnectionSettings& settings);

private:
    static bool setup(int descriptor, const proto::ConnectionSettings& settings);
};

}  // namespace _kiv::node
