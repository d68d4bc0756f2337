#pragma once

#include <memory>

#include "auth/handlers/security_properties.h"
#include "auth/key_exchange/protected_key_manager.h"

namespace _kiv::proto::msg {
class KivpHelloMessage;
class KivpResponseMessage;
}  // namespace _kiv::proto::msg

namespace _kiv::proto::security {

class KivpServerSessionServerCertHandler;
class KivpSessionClientAuthHandler;

/// Carries a key manager's two protected keys, with their SHA-512 digests, into and out of messages, and leaves the
/// data-encryption key in the properties. A HELLO brings the client's keys, under the server's session key; a RESPONSE
/// may bring the server's, under the key with which the user logged in. It owns nothing that it is given.
class KivpKeyExchangeHandler {
public:
    /// The serving side gives `signer`, the client `answerer`: whichever holds the private key.
    KivpKeyExchangeHandler(KivpSecurityProperties& properties, KivpProtectedKeyManager& keys,
                           const KivpServerSessionServerCertHandler* signer,
                           KivpSessionClientAuthHandler* answerer) noexcept
        : properties_(properties), keys_(keys), signer_(signer), answerer_(answerer) {}
    static std::unique_ptr<KivpKeyExchangeHandler> create(KivpSecurityProperties& properties,
                                                          KivpProtectedKeyManager& keys,
                                                          const KivpServerSessionServerCertHandler* signer,
                                                          KivpSessionClientAuthHandler* answerer) {
        return std::make_unique<KivpKeyExchangeHandler>(properties, keys, signer, answerer);
    }

    // The manager must have generated its keys.
    void put_key_exchange_request(msg::KivpHelloMessage& hello);
    void put_key_exchange_request(msg::KivpResponseMessage& response);

    // A message that lacks either key changes nothing: ask the manager's `is_key_exchange_done`. Keys that cannot be
    // taken raise `KivpException`, or one of the exceptions of the manager.
    void take_key_exchange_response(const msg::KivpHelloMessage& hello);
    /// Releases the answerer's private key once it has served.
    void take_key_exchange_response(const msg::KivpResponseMessage& response);

private:
    void store_data_key();

    KivpSecurityProperties& properties_;
    KivpProtectedKeyManager& keys_;
    const KivpServerSessionServerCertHandler* signer_;
    KivpSessionClientAuthHandler* answerer_;
};

}  // namespace _kiv::proto::security
