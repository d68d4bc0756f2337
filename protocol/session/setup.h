#pragma once

// What the creator of a session hands to it.

#include <memory>

#include "auth/handlers/server_auth_handler.h"
#include "auth/handlers/server_cert_signer.h"
#include "auth/interaction/notifications.h"
#include "auth/interaction/questions.h"

namespace _kiv::proto {

class ChannelConnector;

/// Whom a client's session asks and tells. Each may be null, and otherwise outlives the session.
struct ClientInteraction {
    /// Null asks on the terminal.
    interaction::handler::KivpKnownHostsKeyConfirmationEventHandler* host_key_confirmation = nullptr;
    interaction::listener::KivpAuthenticationEventListener* authentication = nullptr;
    interaction::listener::KivpMessageEventListener* messages = nullptr;
    interaction::listener::KivpOperationEventListener* operations = nullptr;
    interaction::listener::KivpSessionEventListener* session = nullptr;

    // For connecting secondary channels. Without a connector the session does without them.
    const ChannelConnector* connector = nullptr;
    interaction::listener::KivpConnectionEventListener* connection = nullptr;
    interaction::listener::KivpHostnameResolutionEventListener* hostname_resolution = nullptr;
    interaction::handler::KivpWebSocketProxyAuthenticationEventHandler* proxy_authentication = nullptr;
    /// Keeps that handler alive when it was made for this session.
    std::shared_ptr<interaction::handler::KivpWebSocketProxyAuthenticationEventHandler> own_proxy_authentication = {};
};

/// What a serving session proves its identity with. It holds a fresh key pair, and so serves one connection only.
using ServerCredentials = std::unique_ptr<security::KivpServerSessionServerCertHandler>;

/// How a serving session authenticates, in both directions.
struct ServerSecurity {
    /// Outlives the session.
    security::KivpServerAuthHandler& auth_handler;
    /// From `KivpServerSession::prepare_credentials`. Null makes them now, while the client waits.
    ServerCredentials credentials = {};
};

}  // namespace _kiv::proto
