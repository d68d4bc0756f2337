#include "auth/tokens/encrypted_token.h"

#include <algorithm>

#include "auth/primitives.h"
#include "auth/tokens/token_io.h"
#include "crypto/exceptions.h"

namespace _kiv::auth::token {
namespace {

using security::KivsUtility;

constexpr char kSource[] = "_kiv::auth::token::KivsaEncryptedToken";
constexpr std::size_t kRequestHeaderSize = 4;
constexpr std::size_t kResponseHeaderSize = 8;
constexpr std::size_t kSaltSize = 32;
/// With its IV and padding, a longer one overflows the length field.
constexpr std::size_t kMaxPasswordSize = 65'503;

zelt::SecretBytes run_cipher(decltype(encrypt_with_iv)& cipher, zelt::ByteView key, zelt::ByteView input) {
    try {
        return cipher(key, input);
    } catch (const zelt::security::ZeltGeneralSecurityException& failure) {
        throw KivsaAuthException(kSource, failure);
    } catch (const zelt::_rt::ZeltStdException& failure) {
        // Bad padding, which is how a wrong key mostly shows.
        throw KivsaAuthException(kSource, failure);
    }
}

}  // namespace

KivsaEncryptedToken::KivsaEncryptedToken(TokenCipher cipher, TokenDigest digest)
    : KivsaAuthToken(TokenType::kEncrypted, kSource), cipher_code_(cipher), digest_code_(digest) {}

KivsaEncryptedToken::KivsaEncryptedToken(TokenCipher cipher, zelt::ByteView encrypted_password)
    : KivsaEncryptedToken(cipher) {
    encrypted_password_ = zelt::copy_of(encrypted_password);
}

void KivsaEncryptedToken::wipe_key_material() noexcept {
    std::ranges::fill(local_.key_material, 0);
}

void KivsaEncryptedToken::set_encrypted_password(TokenCipher cipher, zelt::ByteView bytes) {
    cipher_code_ = cipher;
    encrypted_password_ = zelt::copy_of(bytes);
}

void KivsaEncryptedToken::set_digest(TokenDigest code, zelt::ByteView digest) {
    digest_code_ = code;
    digest_ = zelt::copy_of(digest);
}

std::size_t KivsaEncryptedToken::get_trailing_length(TokenForm form) const noexcept {
    if (form == TokenForm::kRequest)
        return kRequestHeaderSize;
    return kResponseHeaderSize + encrypted_password_.size() + salt_.size() + digest_.size();
}

void KivsaEncryptedToken::clear() {
    detach_algorithm();
    set_encrypted_password(TokenCipher::kNone, {});
    set_salt({});
    set_digest(TokenDigest::kNone, {});
    local_ = {};
}

void KivsaEncryptedToken::make_response(std::string_view secret) {
    if (local_.key_material.empty())
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    if (secret.size() > kMaxPasswordSize)
        throw zelt::_rt::ZeltIllegalStateException(kSource, "Unexpected length of response.");
    require_known_algorithms();
    encrypt_password(zelt::bytes_of(secret));
    compute_digest(zelt::bytes_of(secret));
}

bool KivsaEncryptedToken::judge(const zelt::security::key::ZeltPublicKey*) {
    require_known_algorithms();
    fetch_key();
    return decrypt_and_check();
}

void KivsaEncryptedToken::write_rest(TokenForm form, TokenWriter& writer) const {
    writer.code(cipher_code_);
    writer.code(digest_code_);
    if (form == TokenForm::kRequest) {
        writer.reserved(2);
        return;
    }
    writer.length(salt_.size());
    writer.reserved(2);
    writer.length(encrypted_password_.size());
    writer.require_fits(digest_.size());
    writer.bytes(encrypted_password_);
    writer.bytes(salt_);
    writer.bytes(digest_);
}

void KivsaEncryptedToken::read_rest(TokenForm form, TokenReader& reader) {
    const bool request = form == TokenForm::kRequest;
    TokenReader header = reader.section(request ? kRequestHeaderSize : kResponseHeaderSize, kShortTrailingHeader);
    cipher_code_ = header.code<TokenCipher>();
    digest_code_ = header.code<TokenDigest>();
    if (request)
        return;

    const std::size_t salt_size = header.length();
    header.skip_reserved(2);
    encrypted_password_ = zelt::copy_of(reader.take(header.length(), kShortTrailingPayload));
    salt_ = zelt::copy_of(reader.take(salt_size, kShortTrailingPayload));
    // The digest has no length field: its algorithm tells the size.
    if (digest_code_ != TokenDigest::kSha256)
        throw KivsaAuthException(kSource, "Unknown digest algorithm for token.");
    digest_ = zelt::copy_of(reader.take(kSha256Size, kShortTrailingPayload));
}

void KivsaEncryptedToken::require_known_algorithms() const {
    if (cipher_code_ != TokenCipher::kAes256Cbc || digest_code_ != TokenDigest::kSha256)
        throw KivsaAuthException(kSource,
                                 "Encryption algorithm is not AES256/CBC/PKCS5Padding or the digest algorithm "
                                 "is not SHA256 for an encrypted token.");
}

zelt::ByteView KivsaEncryptedToken::cipher_key() const {
    if (local_.key_material.size() < kAesKeySize)
        throw KivsaAuthException(kSource, "Key length is insufficient for an encrypted token.");
    return std::span(local_.key_material).first(kAesKeySize);
}

void KivsaEncryptedToken::fetch_key() {
    if (!local_.key_resolver)
        throw KivsaAuthException(kSource);
    set_key_material(local_.key_resolver->resolve_token_decryption_key());
}

void KivsaEncryptedToken::encrypt_password(zelt::ByteView password) {
    encrypted_password_ = zelt::copy_of(run_cipher(encrypt_with_iv, cipher_key(), password));
}

void KivsaEncryptedToken::generate_salt() {
    salt_.resize(kSaltSize);
    KivsUtility::generate_random_bytes(salt_);
}

void KivsaEncryptedToken::compute_digest(zelt::ByteView password) {
    generate_salt();
    digest_ = KivsUtility::digest(kSha256, {salt_, cipher_key(), password});
}

bool KivsaEncryptedToken::decrypt_and_check() {
    const zelt::SecretBytes password = run_cipher(decrypt_with_iv, cipher_key(), encrypted_password_);
    if (!check_digest(password))
        return false;
    local_.password = zelt::SecretText(up_to_nul(zelt::text_of(password)));
    return true;
}

bool KivsaEncryptedToken::check_digest(zelt::ByteView password) const {
    return KivsUtility::verify_digest(kSha256, {salt_, cipher_key(), password}, digest_);
}

}  // namespace _kiv::auth::token
