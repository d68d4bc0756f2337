#pragma once

#include <memory>
#include <string>

#include "auth/handlers/server_auth_handler.h"
#include "auth/tokens/challenge_response_token.h"
#include "tools/serve/settings.h"

namespace _kiv::auth::token {
class KivsaRSAToken;
}

namespace _kiv::serve {

/// Lets the one configured user in, and nobody else. It serves one connection.
class Authenticator final : public proto::security::KivpServerAuthHandler {
public:
    using KeyResolver = auth::token::KivsaTokenDecryptionKeyResolver;
    using PublicKey = zelt::security::key::ZeltPublicKey;

    Authenticator(const Settings& settings, zelt::Bytes peer_address);
    ~Authenticator() override;

    std::optional<bool> is_auth_required() override { return true; }
    std::optional<std::size_t> query_challenge(const std::string& user_name, zelt::MutableByteView buffer) override;
    void validate_response(zelt::ByteView answer, const KeyResolver& keys) override;

    std::string get_identity() const override { return settings_.user; }
    std::string get_user_name() const override { return settings_.user; }
    std::optional<proto::security::UnixAccount> get_account() const override;
    std::optional<proto::security::KivpPrivilegeSeparationUmask> get_umask() const override { return std::nullopt; }
    std::string get_home_directory() const override { return settings_.root; }
    const PublicKey* get_verified_key() const override;

    std::uint16_t decide_congestion_mode(std::uint16_t requested, std::uint16_t, std::uint16_t) override {
        return requested;
    }

    /// What the log says of a refused login: who claimed to log in, from where, and why it was refused. Empty unless
    /// `validate_response` has refused one.
    const std::string& refusal() const noexcept { return refusal_; }

private:
    using Token = auth::token::KivsaAuthToken;
    using RsaToken = auth::token::KivsaRSAToken;

    std::unique_ptr<Token> make_challenge(auth::token::TokenType kind) const;
    /// Empty when the answer logs the user in.
    std::string why_refused(zelt::ByteView answer, const KeyResolver& keys);
    bool proves_the_user(zelt::ByteView answer, const KeyResolver& keys);
    bool verify(Token& token, const KeyResolver& keys);
    bool is_the_password(const zelt::SecretText& password) const;
    bool is_signed_by_authorized_key(RsaToken& token) const;
    bool is_signed_by_certified_key(RsaToken& token) const;

    const Settings& settings_;
    const zelt::Bytes peer_address_;
    const auth::token::KivsaSimpleKindDigestToken digest_challenge_;
    std::string claimed_name_;
    std::unique_ptr<Token> proof_;
    std::string refusal_;
};

}  // namespace _kiv::serve
