#pragma once

#include "auth/tokens/auth_token.h"
#include "runtime/core/secret.h"

namespace _kiv::auth::token {

/// Where a token finds the key that both ends of the session share.
class KivsaTokenDecryptionKeyResolver {
public:
    virtual ~KivsaTokenDecryptionKeyResolver() = default;

    /// The session's data-encryption key, which stays the resolver's; empty until the keys have been exchanged.
    virtual zelt::ByteView resolve_token_decryption_key() const = 0;
};

enum class TokenCipher : std::uint8_t { kNone, kAes256Cbc };

/// "ENCRYPTED": answered with the password under the first 32 bytes of the shared key, a salt, and the digest of salt,
/// key and password. The client calls `set_key_material` first, the serving side `set_key_resolver`.
///
/// A true `validate_response` means only INTACT, for any password. The serving program then compares `get_password`.
class KivsaEncryptedToken final : public KivsaAuthToken {
public:
    /// A client can answer only a challenge that names AES-256 and SHA-256.
    explicit KivsaEncryptedToken(TokenCipher cipher = TokenCipher::kNone, TokenDigest digest = TokenDigest::kNone);
    KivsaEncryptedToken(TokenCipher cipher, zelt::ByteView encrypted_password);

    void set_key_material(zelt::ByteView key) { local_.key_material = zelt::secret_copy_of(key); }
    /// Overwrites the key with zeros and keeps its length.
    void wipe_key_material() noexcept;
    /// The resolver must outlive the validation.
    void set_key_resolver(const KivsaTokenDecryptionKeyResolver& resolver) noexcept { local_.key_resolver = &resolver; }

    /// The initialisation vector, then the ciphertext.
    void set_encrypted_password(TokenCipher cipher, zelt::ByteView bytes);
    void set_salt(zelt::ByteView salt) { salt_ = zelt::copy_of(salt); }
    void set_digest(TokenDigest code, zelt::ByteView digest);
    TokenCipher get_cipher_code() const noexcept { return cipher_code_; }
    zelt::ByteView get_encrypted_password() const noexcept { return encrypted_password_; }
    /// Empty until a validation has succeeded.
    const zelt::SecretText& get_password() const noexcept { return local_.password; }
    /// The size of the form without the header.
    std::size_t get_trailing_length(TokenForm form) const noexcept;
    void clear();

    void make_response(std::string_view secret) override;
    std::unique_ptr<KivsaAuthToken> clone() const override { return std::make_unique<KivsaEncryptedToken>(*this); }
    std::string_view get_kind_name() const noexcept override { return "ENCRYPTED"; }

private:
    struct Local {
        const KivsaTokenDecryptionKeyResolver* key_resolver = nullptr;
        zelt::SecretBytes key_material;
        zelt::SecretText password;
    };

    void write_rest(TokenForm form, TokenWriter& writer) const override;
    void read_rest(TokenForm form, TokenReader& reader) override;
    bool judge(const zelt::security::key::ZeltPublicKey*) override;

    void require_known_algorithms() const;
    zelt::ByteView cipher_key() const;
    void fetch_key();
    void encrypt_password(zelt::ByteView password);
    void generate_salt();
    void compute_digest(zelt::ByteView password);
    bool decrypt_and_check();
    bool check_digest(zelt::ByteView password) const;

    TokenCipher cipher_code_;
    TokenDigest digest_code_;
    zelt::Bytes encrypted_password_;
    zelt::Bytes salt_;
    zelt::Bytes digest_;
    NotCopied<Local> local_;
};

}  // namespace _kiv::auth::token
