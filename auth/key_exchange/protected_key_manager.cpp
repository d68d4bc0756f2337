/*
 * Makes or accepts the two keys of a session and keeps each beside its protected form. The
 * generating side draws a random master key, encrypts it under the peer's RSA key, then encrypts a
 * random data key under part of that master key. The validating side decrypts in the same order
 * and stores a key only once its plain bytes match the digest that came with it. The master key
 * must therefore be in place before a data key can be validated.
 */
#include "auth/key_exchange/protected_key_manager.h"

#include "auth/primitives.h"
#include "auth/stores/utility.h"
#include "crypto/cipher.h"
#include "crypto/rsa_message.h"
#include "pki/keyfile/rsa_decryption.h"
#include "protocol/base/exception.h"

namespace _kiv::proto::security {
namespace {

using _kiv::security::KivsUtility;
using zelt::_rt::throw_internal_error;
using zelt::crypto::CipherMode;

constexpr char kSource[] = "_kiv::proto::security::KivpProtectedKeyManager";
constexpr char kDataKeySource[] = "_kiv::proto::security::KivpProtectedDataEncryptionKeyManager";
constexpr std::size_t kMasterKeySize = 64;
constexpr std::size_t kDataKeySize = 256;

zelt::SecretBytes make_random_buffer(std::size_t size) {
    zelt::SecretBytes buffer(size);
    KivsUtility::generate_random_bytes(buffer);
    return buffer;
}

zelt::SecretBytes encrypt_master_key(zelt::ByteView master_key, const zelt::security::key::ZeltPublicKey& peer_key) {
    const auto cipher = zelt::crypto::ZeltCipher::get_instance("RSA/ECB/PKCS1Padding");
    cipher->init(CipherMode::ENCRYPT_MODE, peer_key);
    // The padding takes at least 11 bytes, so 64 bytes of master key need a modulus of 75 bytes or
    // more. Under a 2048-bit key the block comes to 256 bytes.
    zelt::SecretBytes block(cipher->get_output_size(master_key.size()));
    block.resize(cipher->do_final(master_key, block));
    return block;
}

/// Every block that holds no master key is refused alike, in the same time: one whose padding is wrong and one whose
/// message is of another size look the same to the peer, which could otherwise learn from many blocks what one holds.
zelt::SecretBytes decrypt_master_key(zelt::ByteView block, const zelt::security::key::ZeltPrivateKey& own_key,
                                     const zelt::security::_pki::RsaDecryptionKey* prepared) {
    // The prepared key serves only a block that it accepts; the plain private key decrypts the
    // others. Both paths are given the expected size, so neither needs a length check of its own
    // afterwards.
    std::optional<zelt::SecretBytes> master_key =
        prepared && prepared->takes(block) ? prepared->decrypt(block, kMasterKeySize)
                                           : zelt::crypto::decrypt_rsa_message(own_key, block, kMasterKeySize);
    if (!master_key)
        throw zelt::_rt::ZeltStdException(kSource, "The protected master key does not decrypt.");
    return std::move(*master_key);
}

// The result is a view into `master_key` and must not outlive it. A key that is too short, such as
// the empty one before any master key is set, counts as an internal error and not as the peer's.
zelt::ByteView aes_key_of(zelt::ByteView master_key) {
    if (master_key.size() < auth::kAesKeySize)
        throw_internal_error<zelt::_rt::ZeltIllegalArgumentException>(kDataKeySource);
    return master_key.first(auth::kAesKeySize);
}

bool matches_digest(zelt::ByteView key, const ReceivedKey& received) {
    return KivsUtility::verify_digest(received.digest_name, {key}, received.digest);
}

}  // namespace

// Clearing first means that a failure halfway leaves `is_complete` false instead of pairing an old
// key with a new protected form.
void KivpProtectedDataEncryptionKeyManager::generate(std::uint16_t kind, zelt::ByteView master_key) {
    clear();
    zelt::SecretBytes key = make_random_buffer(kDataKeySize);
    protected_key_ = auth::encrypt_with_iv(aes_key_of(master_key), key);
    key_ = std::move(key);
    kind_ = kind;
}

void KivpProtectedDataEncryptionKeyManager::validate(const ReceivedKey& received, std::uint16_t kind,
                                                     zelt::ByteView master_key) {
    constexpr char kRefused[] = "Validation of protected key bytes for data encryption was failed.";
    clear();
    const zelt::ByteView aes_key = aes_key_of(master_key);
    // Checked before decrypting, so that a block of impossible size is refused with the same
    // exception and text as a wrong digest.
    if (!auth::has_encrypted_size(received.protected_key))
        throw KivpException(kDataKeySource, kRefused);
    zelt::SecretBytes key = auth::decrypt_with_iv(aes_key, received.protected_key);
    if (!matches_digest(key, received))
        throw KivpException(kDataKeySource, kRefused);

    // `received` only views the sender's bytes, so the protected form is copied to live as long as
    // this object.
    protected_key_ = zelt::secret_copy_of(received.protected_key);
    key_ = std::move(key);
    kind_ = kind;
}

void KivpProtectedDataEncryptionKeyManager::clear() noexcept {
    zelt::wipe(key_);
    zelt::wipe(protected_key_);
}

bool KivpProtectedKeyManager::generate_master_key(const zelt::security::key::ZeltPublicKey& peer_key) {
    if (!master_key_.empty())
        return false;
    zelt::SecretBytes master_key = make_random_buffer(kMasterKeySize);
    protected_master_key_ = encrypt_master_key(master_key, peer_key);
    data_key_.generate(kDataKeyKind, master_key);
    // Stored last: if a step above throws, `master_key_` is still empty and a later call can start
    // afresh, overwriting whatever protected form was left.
    master_key_ = std::move(master_key);
    return true;
}

bool KivpProtectedKeyManager::validate_master_key(const ReceivedKey& received,
                                                  const zelt::security::key::ZeltPrivateKey& own_key,
                                                  const zelt::security::_pki::RsaDecryptionKey* prepared) {
    if (!master_key_.empty())
        return false;
    // Only the master key is settled here. `is_key_exchange_done` stays false until
    // `validate_data_key` succeeds too.
    zelt::SecretBytes master_key = decrypt_master_key(received.protected_key, own_key, prepared);
    if (!matches_digest(master_key, received))
        throw KivpException(kSource, "Validation of protected key bytes for master encryption was failed.");

    protected_master_key_ = zelt::secret_copy_of(received.protected_key);
    master_key_ = std::move(master_key);
    return true;
}

void KivpProtectedKeyManager::validate_data_key(const ReceivedKey& received, std::uint16_t kind) {
    // The kind is the peer's word, and no fault of ours.
    if (kind != kDataKeyKind)
        throw zelt::_rt::ZeltStdException(kSource, "The data key is of a kind that does not exist.");
    data_key_.validate(received, kind, master_key_);
}

bool KivpProtectedKeyManager::is_key_exchange_done() const noexcept {
    return !master_key_.empty() && data_key_.is_complete();
}

// Taken over the plain key, since the receiver checks the digest after decrypting.
zelt::Bytes KivpProtectedKeyManager::digest_master_key(std::string_view digest_name) const {
    return KivsUtility::digest(digest_name, {master_key_});
}

zelt::Bytes KivpProtectedKeyManager::digest_data_key(std::string_view digest_name) const {
    return KivsUtility::digest(digest_name, {data_key_.get_key()});
}

}  // namespace _kiv::proto::security
