#pragma once

#include <optional>
#include <string>

#include "auth/interaction/questions.h"
#include "engines/ws/options.h"
#include "operation/endpoints/connection/connecting.h"
#include "protocol/session/properties/settings.h"

namespace _kiv::node {

/// Opens a client's WebSocket connection, directly or through a proxy.
class KivnEndPointWebSocketUtility {
public:
    using ProxyAuthenticationHandler = proto::interaction::handler::KivpWebSocketProxyAuthenticationEventHandler;

    /// Returns a slot of the adapter, which the caller owns. The adapter resolves the host itself, and tells no
    /// listener. The handler may be null. Throws `KivnException`, also when a signal ends the attempt.
    [[nodiscard]] static int connect(const ConnectTarget& target, const proto::ConnectionSettings& settings,
                                     ProxyAuthenticationHandler* handler);

private:
    static ConnectResult connect_with_timeout(int slot, const ConnectTarget& target, std::uint32_t timeout_seconds,
                                              ProxyAuthenticationHandler* handler);
    static bool setup(int slot, std::uint32_t timeout_seconds);
};

/// Puts a proxy's challenge to the handler. Nothing without a handler, or without an answer of at most 255 characters
/// each for name and pass phrase.
std::optional<WsCredentials> ws_auth_callback(
    const std::string& proxy_name, const std::string& realm,
    KivnEndPointWebSocketUtility::ProxyAuthenticationHandler* handler) noexcept;

}  // namespace _kiv::node
