#include "auth/tokens/rsa_token.h"

#include "auth/primitives.h"
#include "auth/stores/cert_path_validator.h"
#include "auth/tokens/signature_ahead.h"
#include "auth/tokens/token_io.h"
#include "crypto/key/key_factory.h"
#include "pki/certificate_factory.h"
#include "runtime/core/std/log.h"

namespace _kiv::auth::token {
namespace {

using zelt::_rt::ZeltIllegalStateException;
using zelt::security::key::ZeltKeyFactory;

constexpr char kSource[] = "_kiv::auth::token::KivsaRSAToken";
constexpr std::size_t kTrailingHeaderSize = 8;
constexpr std::size_t kMessageSize = 512;

const char* name_of(SignatureAlgorithm algorithm, const char* complaint) {
    switch (algorithm) {
    case SignatureAlgorithm::kSha256WithRsa: return kSha256WithRsa;
    case SignatureAlgorithm::kSha1WithRsa: return "SHA1WithRSA";
    default: throw KivsaAuthException(kSource, complaint);
    }
}

}  // namespace

KivsaRSAToken::KivsaRSAToken() : KivsaAuthToken(TokenType::kRsa, kSource) {}

void KivsaRSAToken::set_private_key_pem(std::string_view text, SignatureAlgorithm algorithm) {
    set_private_key_pem(text);
    algorithm_ = algorithm;
}

void KivsaRSAToken::set_private_key_pem_with_certificate(std::string_view text, SignatureAlgorithm algorithm,
                                                         const Certificate& certificate) {
    set_private_key_pem(text, algorithm);
    set_encoded_certificate(certificate);
}

void KivsaRSAToken::set_encoded_certificate(const Certificate& certificate) {
    set_encoded_certificate(zelt::security::cert::ZeltX509Certificate::from(certificate).get_encoded());
}

void KivsaRSAToken::set_contents(SignatureAlgorithm algorithm, zelt::ByteView encoded_certificate,
                                 zelt::ByteView message, zelt::ByteView signature) {
    algorithm_ = algorithm;
    set_encoded_certificate(encoded_certificate);
    message_ = zelt::copy_of(message);
    set_signature(signature);
}

void KivsaRSAToken::set_validation(std::string name, bool check_revocation) {
    local_.validation_name = std::move(name);
    local_.check_revocation = check_revocation;
}

void KivsaRSAToken::clear() {
    detach_algorithm();
    set_contents(SignatureAlgorithm::kNone, {}, {}, {});
    private_key_text_.clear();
    discard_private_key();
    verified_key_.reset();
    local_.check_revocation = false;
}

std::string KivsaRSAToken::get_part_names() const {
    std::string names = local_.private_key ? "pubkey" : "";
    if (!encoded_certificate_.empty())
        names += names.empty() ? "cert_encoded" : " cert_encoded";
    return names;
}

void KivsaRSAToken::make_response(std::string_view secret) {
    if (private_key_text_.empty())
        throw ZeltIllegalStateException(kSource, "No private key in PEM to make a response for an RSA token is set.");
    try {
        sign(secret);
    } catch (const zelt::_rt::ZeltException& failure) {
        throw KivsaAuthException(kSource, failure);
    }
}

bool KivsaRSAToken::judge(const PublicKey* key) {
    if (key)
        return verify(*key);
    return !encoded_certificate_.empty() && validate_with_certificate(*decode_certificate());
}

void KivsaRSAToken::write_rest(TokenForm form, TokenWriter& writer) const {
    if (form == TokenForm::kRequest)
        return;
    writer.require_fits(encoded_certificate_.size() + message_.size() + signature_.size());
    writer.code(algorithm_);
    writer.reserved(1);
    writer.length(encoded_certificate_.size());
    writer.length(message_.size());
    writer.length(signature_.size());
    writer.bytes(encoded_certificate_);
    writer.bytes(message_);
    writer.bytes(signature_);
}

void KivsaRSAToken::read_rest(TokenForm form, TokenReader& reader) {
    if (form == TokenForm::kRequest)
        return;
    TokenReader header = reader.section(kTrailingHeaderSize, "Insufficient length of RSA token.");
    const auto algorithm = header.code<SignatureAlgorithm>();
    header.skip_reserved(1);
    const auto certificate = reader.take(header.length(), "Insufficient length of RSA token in encoded certificate.");
    const auto message = reader.take(header.length(), "Insufficient length of RSA token in message.");
    const auto signature = reader.take(header.length(), "Insufficient length of RSA token in signature.");
    set_contents(algorithm, certificate, message, signature);
}

KivsaRsaSignature sign_fresh_message(std::string_view key_text, std::string_view passphrase,
                                     SignatureAlgorithm algorithm) {
    zelt::Bytes message(kMessageSize);
    security::KivsUtility::generate_random_bytes(message);
    const auto spec = zelt::security::spec::ZeltPKCS8EncodedKeySpec::from_text(key_text, passphrase);
    std::shared_ptr<const KivsaRSAToken::PrivateKey> key =
        ZeltKeyFactory(zelt::security::key::kRsaAlgorithm).generate_private(*spec);
    const char* name = name_of(algorithm, "A signing algorithm of an RSA token is neither SHA256 nor SHA1.");
    zelt::Bytes signature = make_signature(name, *key, message);
    return {std::move(message), std::move(signature), std::move(key)};
}

void KivsaRSAToken::sign(std::string_view passphrase) {
    auto* ahead = local_.signature_ahead;
    std::optional<KivsaRsaSignature> made =
        ahead ? ahead->take(private_key_text_.view(), passphrase, algorithm_) : std::nullopt;
    if (!made)
        made = sign_fresh_message(private_key_text_.view(), passphrase, algorithm_);
    message_ = std::move(made->message);
    signature_ = std::move(made->signature);
    local_.private_key = std::move(made->private_key);
}

bool KivsaRSAToken::verify(const PublicKey& key) {
    const char* algorithm =
        name_of(algorithm_, "A validation algorithm for signature on an RSA token is neither SHA256 nor SHA1.");
    try {
        if (is_signed_by(algorithm, key, message_, signature_)) {
            verified_key_ = key.clone();
            return true;
        }
        zelt_log_info(kSource, "Verification of a signature with a message and keys was failed.");
    } catch (const zelt::security::ZeltSignatureException&) {
        zelt_log_info(kSource, "The given signature or something around it is invalid.");
    } catch (const zelt::security::ZeltInvalidKeyException&) {
        zelt_log_info(kSource, "The given key for verification of a signature is invalid.");
    } catch (const ZeltIllegalStateException&) {
        // A key that the engine would not take verifies nothing.
    }
    return false;
}

std::unique_ptr<KivsaRSAToken::Certificate> KivsaRSAToken::decode_certificate() const {
    return zelt::security::cert::ZeltCertificateFactory().generate_certificate(encoded_certificate_);
}

bool KivsaRSAToken::validate_with_certificate(const Certificate& certificate) {
    const auto validator = security::KivsCertPathValidator::create_for_certificate(certificate);
    validator->init(local_.validation_name, security::CertNameKind::kUser,
                    {.ocsp_revocation = local_.check_revocation});
    return validator->validate() && verify(certificate.get_public_key());
}

}  // namespace _kiv::auth::token
