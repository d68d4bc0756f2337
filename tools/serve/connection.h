#pragma once

#include <memory>

#include "protocol/session/properties/session_properties.h"
#include "protocol/session/setup.h"
#include "tools/serve/settings.h"

namespace _kiv::transport {
class KivtTxCtrlEndPoint;
}

namespace _kiv::serve {

class Authenticator;
class Listener;

/// One client's session, from the greeting to the end of its remove. It is made before the client comes, because the
/// session's fresh key pair takes longer than all the rest of a login.
class Connection {
public:
    /// A null pair in `session_keys` is made here.
    Connection(const Settings& settings, security::KivsSessionKeyPair session_keys);
    ~Connection();

    /// Once, for the client that `listener` has accepted. Whatever goes wrong is logged.
    void serve(Listener& listener, const zelt::Bytes& peer_address) noexcept;

private:
    void run(std::unique_ptr<transport::KivtTxCtrlEndPoint> transport, const zelt::Bytes& peer_address,
             Authenticator& authenticator);

    const Settings& settings_;
    std::unique_ptr<proto::KivpSessionProperties> properties_;
    proto::ServerCredentials credentials_;
};

}  // namespace _kiv::serve
