#pragma once

#include "auth/tokens/auth_token.h"
#include "runtime/core/secret.h"

namespace _kiv::auth::token {

/// "PLAIN": answered with the password itself. The request is the bare header; the response adds a length and the text.
///
/// `validate_response` is ALWAYS TRUE. The serving program compares `get_password` itself.
class KivsaPasswordToken final : public KivsaAuthToken {
public:
    KivsaPasswordToken();

    /// A password ends at its first NUL.
    void set_password(std::string_view password);
    const zelt::SecretText& get_password() const noexcept { return password_; }
    void clear() noexcept { password_.clear(); }

    void make_response(std::string_view secret) override { set_password(secret); }
    std::unique_ptr<KivsaAuthToken> clone() const override { return std::make_unique<KivsaPasswordToken>(*this); }
    std::string_view get_kind_name() const noexcept override { return "PLAIN"; }
    /// The object stays with the caller.
    void attach_algorithm(std::unique_ptr<KivsaTokenAlgorithm>&&) override {}

private:
    void write_rest(TokenForm form, TokenWriter& writer) const override;
    void read_rest(TokenForm form, TokenReader& reader) override;
    bool judge(const zelt::security::key::ZeltPublicKey*) override { return true; }

    zelt::SecretText password_;
};

}  // namespace _kiv::auth::token
