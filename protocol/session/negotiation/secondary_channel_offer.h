#pragma once

#include <optional>
#include <span>
#include <vector>

#include "protocol/session/properties/settings.h"
#include "protocol/session/session_identifier.h"

namespace _kiv::proto {

namespace msg {
class KivpResponseMessage;
}

/// The secondary channels that a server invites its client to open, in the order of their numbers.
struct SecondaryChannelOffer {
    /// A fresh identifier, and every channel of the services but the first, which is the primary one.
    static SecondaryChannelOffer plan(std::span<const KivpSessionSecondaryChannelServiceProperties> services);
    static SecondaryChannelOffer read(const msg::KivpResponseMessage& response);
    void write(msg::KivpResponseMessage& response) const;

    /// There is one exactly when there are channels.
    std::optional<KivpSessionIdentifier> identifier;
    std::vector<SecondaryChannelAddress> channels;
};

}  // namespace _kiv::proto
