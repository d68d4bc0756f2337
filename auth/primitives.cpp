#include "auth/primitives.h"

#include "auth/stores/utility.h"
#include "crypto/cipher.h"
#include "crypto/signature.h"

namespace _kiv::auth {
namespace {

using zelt::crypto::CipherMode;
using zelt::crypto::ZeltCipher;
using zelt::security::ZeltSignature;

constexpr char kSource[] = "_kiv::auth";
constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kMaxSignatureSize = 1024;

std::size_t run_aes(CipherMode mode, zelt::ByteView key, zelt::ByteView iv, zelt::ByteView input,
                    zelt::MutableByteView output) {
    const auto cipher = ZeltCipher::get_instance("AES/CBC/PKCS5Padding");
    cipher->init(mode, zelt::crypto::key::ZeltSecretKey(key, "AES"), iv);
    return cipher->do_final(input, output);
}

}  // namespace

zelt::SecretBytes encrypt_with_iv(zelt::ByteView key, zelt::ByteView plain) {
    zelt::SecretBytes encrypted(kBlockSize + plain.size() + kBlockSize);
    const auto iv = std::span(encrypted).first(kBlockSize);
    const auto ciphertext = std::span(encrypted).subspan(kBlockSize);
    security::KivsUtility::generate_random_bytes(iv);
    encrypted.resize(kBlockSize + run_aes(CipherMode::ENCRYPT_MODE, key, iv, plain, ciphertext));
    return encrypted;
}

bool has_encrypted_size(zelt::ByteView encrypted) noexcept {
    return encrypted.size() >= 2 * kBlockSize && encrypted.size() % kBlockSize == 0;
}

zelt::SecretBytes decrypt_with_iv(zelt::ByteView key, zelt::ByteView encrypted) {
    if (!has_encrypted_size(encrypted))
        throw zelt::crypto::ZeltIllegalBlockSizeException(kSource);
    const auto iv = encrypted.first(kBlockSize);
    zelt::SecretBytes plain(encrypted.size());
    plain.resize(run_aes(CipherMode::DECRYPT_MODE, key, iv, encrypted.subspan(kBlockSize), plain));
    return plain;
}

zelt::Bytes make_signature(std::string_view algorithm, const zelt::security::key::ZeltPrivateKey& key,
                           zelt::ByteView message) {
    const auto signer = ZeltSignature::get_instance(algorithm);
    signer->init_sign(key);
    signer->update(message);
    zelt::Bytes signature(kMaxSignatureSize);
    signature.resize(signer->sign(signature));
    return signature;
}

bool is_signed_by(std::string_view algorithm, const zelt::security::key::ZeltPublicKey& key, zelt::ByteView message,
                  zelt::ByteView signature) {
    const auto verifier = ZeltSignature::get_instance(algorithm);
    verifier->init_verify(key);
    verifier->update(message);
    return verifier->verify(signature);
}

}  // namespace _kiv::auth
