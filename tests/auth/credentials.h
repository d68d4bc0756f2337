/*
 * Supplies the tests of authentication with RSA keys and with a user who answers from a script.
 * The keys come from the `openssl` program, which must be on the path, and are kept both as PEM
 * text and as parsed objects. The scripted properties count as the session: they record each
 * prompt and the exchanged key for the tests to inspect.
 */
#pragma once

#include <memory>
#include <string>

#include "auth/handlers/security_properties.h"
#include "crypto/key/key_factory.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace test {

/// An RSA key that `openssl` has just made.
struct RsaKey {
    // Members are initialised in the order of their declaration, so `pem` has to stay the first:
    // the others are all derived from it.
    explicit RsaKey(int bits = 2048)
        : pem(shell("openssl genrsa " + std::to_string(bits))),
          public_pem(convert("-pubout")),
          private_key(zelt::bytes_of(run({"openssl", "pkcs8", "-topk8", "-nocrypt", "-outform", "DER"}, {}, pem).out),
                      "RSA"),
          public_key(zelt::bytes_of(convert("-pubout -outform DER")), "RSA") {}

    /// What `openssl rsa` makes of the key, through any further commands of the pipe.
    std::string convert(const std::string& options) const {
        // A shell runs the line, so the options may end in a pipe such as "| base64 -w0". The key
        // goes in through standard input.
        return run({"sh", "-c", "openssl rsa " + options}, {}, pem).out;
    }

    std::string pem;
    std::string public_pem;
    zelt::security::key::_factory::ZeltPKCS8PrivateKey private_key;
    zelt::security::key::_factory::ZeltX509PublicKey public_key;
};

// Made once for each process.
inline const RsaKey& first_key() {
    static const RsaKey key;
    return key;
}
inline const RsaKey& second_key() {
    static const RsaKey key;
    return key;
}

/// Session properties whose user types `typed` at every prompt.
struct ScriptedProperties : _kiv::proto::security::KivpSecurityProperties {
    const _kiv::proto::security::AuthSwitches& get_auth_switches() const override { return switches; }
    const std::string& get_remote_host() const override { return host; }
    const std::string& get_username() const override { return user; }
    const zelt::SecretText& get_passphrase() const override { return passphrase; }
    // Keeps the request and then sets the pass phrase, which stays until clear_passphrase.
    void request_passphrase(const _kiv::proto::security::PassphraseRequest& request) override {
        prompts.push_back(request);
        passphrase = zelt::SecretText(typed);
    }
    void clear_passphrase() override { passphrase.clear(); }
    // Copies the bytes, as a view does not keep them alive.
    void set_key_exchange_bytes(zelt::ByteView key) override { exchanged_key = zelt::copy_of(key); }

    _kiv::proto::security::AuthSwitches switches{true, true, true, true, true};
    std::string host = "srv";
    std::string user = "alice";
    std::string typed = "secret";
    zelt::SecretText passphrase;
    std::vector<_kiv::proto::security::PassphraseRequest> prompts;
    zelt::Bytes exchanged_key;
};

}  // namespace test
