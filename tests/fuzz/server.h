#pragma once

#include "auth/stores/cert_store.h"
#include "auth/stores/key_store.h"
#include "auth/tokens/token_io.h"
#include "tests/fuzz/harness.h"
#include "tests/support/pki.h"
#include "tests/support/started_system.h"
#include "tools/serve/settings.h"

namespace fuzz {

/// A serving process that offers every kind of login to "alice". Her password, her key and the key of her CA are made
/// here and go into no seed, so whoever gets in has found a fault.
struct Server {
    Server() {
        using enum _kiv::auth::token::TokenType;
        settings.root = folder().make_dir("root");
        settings.user = "alice";
        settings.token_kinds = {kPlain, kHashed, kEncrypted, kRsa, kChallengeResponse};
        settings.password_digest = _kiv::auth::token::secret_sha256({bytes_of(test::read_file(pki.rsa_key()))});
        settings.user_ca = pki.make_ca("users");
        settings.host_key = pki.rsa_key();
        settings.certificate = pki.make_certificate("srv", {.issuer = "users"});
        settings.authorized_keys = settings.certificate;
        _kiv::security::KivsKeyStore::load_server_key_store(settings.host_key, settings.certificate, {},
                                                            settings.user_ca);
        _kiv::security::KivsCertStore::load_system_cert_store(settings.user_ca, {}, {}, {});
    }

    test::StartedSystem system{test::StartedSystem::Side::kServer};
    test::Pki pki;
    _kiv::serve::Settings settings;
};

inline const Server& server() {
    static const Server started;
    return started;
}

}  // namespace fuzz
