#pragma once

#include <string>

#include "runtime/core/secret.h"

namespace _kiv::proto::security {

/// Which login methods the client answers; each is the configuration key of that name.
struct AuthSwitches {
    bool local_password_auth = false;
    bool pam_auth = false;
    bool pubkey_auth = false;
    bool winlogon_auth = false;
    /// Public keys first, and a password only when no key gives an answer.
    bool pubkey_auth_prior = false;
};

struct PassphraseRequest {
    std::string prompt = {};  ///< Empty: the handler's own.
    std::string target = {};  ///< What the pass phrase is for.
    bool omit_host_and_user = false;
};

/// What the security handlers read and write of a session's properties, which implement this and outlive them.
class KivpSecurityProperties {
public:
    virtual ~KivpSecurityProperties() = default;

    virtual const AuthSwitches& get_auth_switches() const = 0;
    virtual const std::string& get_remote_host() const = 0;
    virtual const std::string& get_username() const = 0;

    virtual const zelt::SecretText& get_passphrase() const = 0;
    /// Asks the user. The answer, if there is one, becomes the pass phrase.
    virtual void request_passphrase(const PassphraseRequest& request) = 0;
    virtual void clear_passphrase() = 0;

    /// Keeps a copy of the session's data-encryption key.
    virtual void set_key_exchange_bytes(zelt::ByteView key) = 0;
};

}  // namespace _kiv::proto::security
