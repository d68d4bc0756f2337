#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "auth/handlers/handler_bases.h"
#include "auth/handlers/security_properties.h"
#include "auth/tokens/encrypted_token.h"
#include "auth/tokens/signature_ahead.h"
#include "crypto/key/key.h"

namespace _kiv::auth::token {
class KivsaRSAToken;
}
namespace _kiv::security {
class KivsKeyFile;
}

namespace _kiv::proto::security {

/// Answers the server's challenges on the client: those whose method is switched on, asking the user for a secret only
/// when an answer needs one. The session owns it and drives it while it negotiates: `take_challenges`, `make_resp`,
/// `get_response`. Keys and properties must outlive it.
class KivpSessionClientAuthHandler final : public KivpClientAuthHandler {
public:
    static constexpr std::size_t kMaxResponseSize = 8192;

    KivpSessionClientAuthHandler(const auth::token::KivsaTokenDecryptionKeyResolver& keys,
                                 KivpSecurityProperties& properties);
    static std::unique_ptr<KivpSessionClientAuthHandler> create(
        const auth::token::KivsaTokenDecryptionKeyResolver& keys, KivpSecurityProperties& properties) {
        return std::make_unique<KivpSessionClientAuthHandler>(keys, properties);
    }

    /// Starts signing with the first private key that `make_resp` will come to, given the same places, while the
    /// session waits for the server's challenges. It asks nothing and says nothing, and does nothing unless public keys
    /// are switched on and the pass phrase that `make_resp` will try first is known.
    void sign_ahead(const std::string& key_search_dir, const std::string& key_file, const std::string& user_name);
    /// Adds a run of tokens to the challenges. Bytes that do not parse raise `KivpException`.
    void take_challenges(zelt::ByteView bytes);

    /// Adds the answers to the response; it may wait for the user. When it throws, a pass phrase that it asked for is
    /// cleared. Otherwise the pass phrase is left in the properties, for the session to clear.
    void make_resp(const std::string& key_search_dir, const std::string& key_file, const std::string& user_name);
    /// The answers, back to back; empty when no challenge could be answered.
    zelt::ByteView get_response() const noexcept { return std::span(response_).first(response_size_); }

    // The key that signed the last public-key answer, under which the server may send key material.
    bool has_private_key() const noexcept { return private_key_ != nullptr; }
    /// Throws `ZeltIllegalStateException` when there is none.
    const zelt::security::key::ZeltPrivateKey& get_private_key() const;
    void release_private_key() noexcept { private_key_.reset(); }

private:
    using Token = auth::token::KivsaAuthToken;
    using RsaToken = auth::token::KivsaRSAToken;
    using KeyFile = _kiv::security::KivsKeyFile;

    enum class Methods { kPublicKey, kOthers, kAll };

    /// What `make_resp` was given, and holds while it runs.
    struct Attempt {
        std::string key_search_dir;
        std::string key_file;
        std::string user_name;
        bool passphrase_required = false;
    };

    void make_method_responses(Methods methods);
    bool is_method_enabled(const Token& challenge) const;
    void make_token_resp(Token& challenge);
    void prepare_password_token(Token& challenge);
    void append_response(const Token& token);

    void request_pphrase(const PassphraseRequest& request = {});
    void clear_pphrase();
    bool is_pubkey_auth_prior() const { return properties_.get_auth_switches().pubkey_auth_prior; }

    void make_rsa_resp(RsaToken& token);
    bool make_rsa_resp_on_kfile(RsaToken& token, KeyFile& file);
    bool sign_with_key(RsaToken& token, const std::string& file_name);
    void sign_asking_if_needed(RsaToken& token, const std::string& file_name);
    std::string describe_key_use(const std::string& file_name) const;

    const auth::token::KivsaTokenDecryptionKeyResolver& keys_;
    KivpSecurityProperties& properties_;
    auth::token::TokenList challenges_;
    zelt::SecretBytes response_;
    std::size_t response_size_ = 0;
    Attempt attempt_;
    std::unique_ptr<zelt::security::key::ZeltPrivateKey> private_key_;
    std::unique_ptr<auth::token::KivsaRsaSignatureAhead> signature_ahead_;
};

}  // namespace _kiv::proto::security
