#pragma once

#include "auth/tokens/auth_token.h"
#include "runtime/core/secret.h"

namespace _kiv::auth::token {

/// "HASHED": answered with the digest of the password. The digest is unsalted, so whoever receives it can replay it.
/// Both forms are the algorithm, 0 and a length; in the response that many bytes follow.
///
/// `validate_response` is ALWAYS FALSE. The serving program checks `get_algorithm` and compares `get_payload` itself.
class KivsaHashedToken final : public KivsaAuthToken {
public:
    /// A client can answer only a challenge that names SHA-256.
    explicit KivsaHashedToken(TokenDigest algorithm = TokenDigest::kNone, zelt::ByteView payload = {});

    void set_payload(TokenDigest algorithm, zelt::ByteView payload);
    TokenDigest get_algorithm() const noexcept { return algorithm_; }
    zelt::ByteView get_payload() const noexcept { return payload_; }
    void clear();

    void make_response(std::string_view secret) override;
    std::unique_ptr<KivsaAuthToken> clone() const override { return std::make_unique<KivsaHashedToken>(*this); }
    std::string_view get_kind_name() const noexcept override { return "HASHED"; }

private:
    void write_rest(TokenForm form, TokenWriter& writer) const override;
    void read_rest(TokenForm form, TokenReader& reader) override;
    bool judge(const zelt::security::key::ZeltPublicKey*) override { return false; }

    TokenDigest algorithm_;
    zelt::SecretBytes payload_;
};

}  // namespace _kiv::auth::token
