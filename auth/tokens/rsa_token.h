#pragma once

#include "auth/tokens/auth_token.h"
#include "runtime/core/secret.h"

namespace zelt::security::key {
class ZeltPrivateKey;
}
namespace zelt::security::cert {
class ZeltCertificate;
}

namespace _kiv::auth::token {

enum class SignatureAlgorithm : std::uint8_t { kNone, kSha256WithRsa, kSha1WithRsa };

class KivsaRsaSignatureAhead;

/// A fresh random message and its signature by a private key: what an RSA token answers with.
struct KivsaRsaSignature {
    zelt::Bytes message;
    zelt::Bytes signature;
    std::shared_ptr<const zelt::security::key::ZeltPrivateKey> private_key;
};

/// Loads the key in `key_text` and signs a fresh message with it. Whatever goes wrong throws a `ZeltException`.
KivsaRsaSignature sign_fresh_message(std::string_view key_text, std::string_view passphrase,
                                     SignatureAlgorithm algorithm);

/// "RSA": answered with a random message, its signature by the user's key and, if there is one, the user's certificate.
/// The client chooses the message, so whoever receives an answer can replay it.
///
/// `validate_response` with a key checks the signature against that key. WITHOUT ONE it trusts the certificate in the
/// answer, if its path is valid for the name given to `set_validation`; that test allows wildcards and any letter case.
class KivsaRSAToken final : public KivsaAuthToken {
public:
    using Certificate = zelt::security::cert::ZeltCertificate;
    using PrivateKey = zelt::security::key::ZeltPrivateKey;
    using PublicKey = zelt::security::key::ZeltPublicKey;

    KivsaRSAToken();

    /// The key as text, in any of the accepted formats. A certificate that was set before stays.
    void set_private_key_pem(std::string_view text) { private_key_text_ = zelt::SecretText(text); }
    void set_private_key_pem(std::string_view text, SignatureAlgorithm algorithm);
    void set_private_key_pem_with_certificate(std::string_view text, SignatureAlgorithm algorithm,
                                              const Certificate& certificate);
    void set_encoded_certificate(const Certificate& certificate);
    void set_encoded_certificate(zelt::ByteView encoded) { encoded_certificate_ = zelt::copy_of(encoded); }
    void set_signature(zelt::ByteView signature) { signature_ = zelt::copy_of(signature); }
    void set_contents(SignatureAlgorithm algorithm, zelt::ByteView encoded_certificate, zelt::ByteView message,
                      zelt::ByteView signature);
    /// The name that a certificate must bear, and whether revocation is checked.
    void set_validation(std::string name, bool check_revocation);

    SignatureAlgorithm get_algorithm() const noexcept { return algorithm_; }
    zelt::ByteView get_encoded_certificate() const noexcept { return encoded_certificate_; }
    zelt::ByteView get_message() const noexcept { return message_; }
    zelt::ByteView get_signature() const noexcept { return signature_; }
    /// The key that `make_response` loaded; null before.
    const PrivateKey* get_private_key() const noexcept { return local_.private_key.get(); }
    void discard_private_key() noexcept { local_.private_key.reset(); }
    /// The key that last verified the signature; null before.
    const PublicKey* get_verified_public_key() const noexcept { return verified_key_.get(); }
    /// The validation name stays.
    void clear();
    /// Where `make_response` looks first for its signature, made ahead for the same key and pass phrase; null: nowhere.
    /// It must outlive the token's answers.
    void use_signature_ahead(KivsaRsaSignatureAhead* ahead) noexcept { local_.signature_ahead = ahead; }

    /// Whatever goes wrong with the key, a wrong pass phrase included, is the cause of a `KivsaAuthException`.
    void make_response(std::string_view secret) override;
    std::unique_ptr<KivsaAuthToken> clone() const override { return std::make_unique<KivsaRSAToken>(*this); }
    std::string_view get_kind_name() const noexcept override { return "RSA"; }
    std::string get_part_names() const override;

private:
    struct Local {
        std::shared_ptr<const PrivateKey> private_key;
        std::string validation_name;
        bool check_revocation;
        KivsaRsaSignatureAhead* signature_ahead = nullptr;
    };

    void write_rest(TokenForm form, TokenWriter& writer) const override;
    void read_rest(TokenForm form, TokenReader& reader) override;
    bool judge(const PublicKey* key) override;

    void sign(std::string_view passphrase);
    bool verify(const PublicKey& key);
    std::unique_ptr<Certificate> decode_certificate() const;
    bool validate_with_certificate(const Certificate& certificate);

    SignatureAlgorithm algorithm_ = SignatureAlgorithm::kNone;
    zelt::Bytes encoded_certificate_;
    zelt::Bytes message_;
    zelt::Bytes signature_;
    zelt::SecretText private_key_text_;
    std::shared_ptr<const PublicKey> verified_key_;
    NotCopied<Local> local_;
};

}  // namespace _kiv::auth::token
