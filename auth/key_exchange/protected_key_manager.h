#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "auth/tokens/encrypted_token.h"
#include "product/services/ipc/shared_data.h"

namespace zelt::security::_pki {
class RsaDecryptionKey;
}

namespace zelt::security::key {
class ZeltPrivateKey;
}

namespace _kiv::proto::security {

/// A key as a peer sent it: enciphered, and with the digest of the plain key.
struct ReceivedKey {
    zelt::ByteView protected_key;
    std::string_view digest_name;
    zelt::ByteView digest;
};

/// The data-encryption key and its protected form: an IV, then AES-256-CBC under the first half of the master key.
class KivpProtectedDataEncryptionKeyManager
    : public ipc::RefusesTransfer<"_kiv::proto::security::KivpProtectedDataEncryptionKeyManager"> {
public:
    void generate(std::uint16_t kind, zelt::ByteView master_key);
    /// Takes over a peer's key. After any failure it holds none.
    void validate(const ReceivedKey& received, std::uint16_t kind, zelt::ByteView master_key);

    bool is_complete() const noexcept { return !key_.empty() && !protected_key_.empty(); }
    zelt::ByteView get_key() const noexcept { return key_; }
    zelt::ByteView get_protected_key() const noexcept { return protected_key_; }
    std::uint16_t get_kind() const noexcept { return kind_; }

private:
    void clear() noexcept;

    zelt::SecretBytes key_;
    zelt::SecretBytes protected_key_;
    std::uint16_t kind_ = 0;
};

/// A session's key material: a master key of 64 bytes, which travels under RSA, and under that the data-encryption key
/// of 256 bytes, from which the message filters and the encrypted tokens take theirs. One side generates both, the
/// other validates them; a master key is never replaced. The session owns this, fills it while it negotiates, and only
/// reads it afterwards. The views that it gives are empty until then, and live as long as it does.
class KivpProtectedKeyManager final : public auth::token::KivsaTokenDecryptionKeyResolver,
                                      public ipc::RefusesTransfer<"_kiv::proto::security::KivpProtectedKeyManager"> {
public:
    /// The only kind of data key there is.
    static constexpr std::uint16_t kDataKeyKind = 0;

    static std::unique_ptr<KivpProtectedKeyManager> create() { return std::make_unique<KivpProtectedKeyManager>(); }

    /// Makes both keys for the holder of `peer_key`. False, and no change, when there is a master key already.
    bool generate_master_key(const zelt::security::key::ZeltPublicKey& peer_key);

    // A key that does not match its digest raises `KivpException`; the ciphers' own exceptions pass through. Nothing of
    // a refused key is kept.
    /// False, and no change, when there is a master key already. `prepared`, when given, holds `own_key` ready and
    /// decrypts in its place. A block that holds no master key of the right size raises `ZeltStdException`, the same
    /// whatever is wrong with it.
    bool validate_master_key(const ReceivedKey& received, const zelt::security::key::ZeltPrivateKey& own_key,
                             const zelt::security::_pki::RsaDecryptionKey* prepared = nullptr);
    void validate_data_key(const ReceivedKey& received, std::uint16_t kind);

    bool is_key_exchange_done() const noexcept;

    zelt::ByteView resolve_token_decryption_key() const override { return data_key_.get_key(); }
    zelt::ByteView get_protected_master_key() const noexcept { return protected_master_key_; }
    zelt::ByteView get_protected_data_key() const noexcept { return data_key_.get_protected_key(); }
    std::uint16_t get_data_key_kind() const noexcept { return data_key_.get_kind(); }
    zelt::Bytes digest_master_key(std::string_view digest_name) const;
    zelt::Bytes digest_data_key(std::string_view digest_name) const;

private:
    zelt::SecretBytes master_key_;
    zelt::SecretBytes protected_master_key_;
    KivpProtectedDataEncryptionKeyManager data_key_;
};

}  // namespace _kiv::proto::security
