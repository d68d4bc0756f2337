/*
 * Decrypts RSA blocks padded by PKCS #1 v1.5, leaving the raw private operation to libcrypto and
 * taking the padding off itself. A key enters through `prepare`, which parses it, keeps its
 * modulus as bytes and runs `round_trip` on two threads before handing it out. A caller asks
 * `takes` about a block before giving it to `decrypt`, which passes the raw result to
 * `take_pkcs1_message`. `round_trip` goes the same way, so the trial covers the code that later
 * decryptions run.
 */
#include "pki/keyfile/rsa_decryption.h"

#include <algorithm>
#include <thread>

#include <openssl/core_names.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "pki/keyfile/openssl.h"
#include "pki/keyfile/rsa_key.h"

namespace zelt::security::_pki {
namespace {

using Context = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

/// As long as the master key of a key exchange.
constexpr std::size_t kTrialSize = 64;

Context context_of(EVP_PKEY& key) {
    return Context(checked(EVP_PKEY_CTX_new_from_pkey(nullptr, &key, nullptr)));
}

Bytes modulus_of(const EVP_PKEY& key) {
    BIGNUM* found = nullptr;
    checked(EVP_PKEY_get_bn_param(&key, OSSL_PKEY_PARAM_RSA_N, &found));
    const BigNumber n(found);
    Bytes modulus(static_cast<std::size_t>(EVP_PKEY_get_size(&key)));
    checked(BN_bn2binpad(n.get(), modulus.data(), static_cast<int>(modulus.size())));
    return modulus;
}

}  // namespace

std::optional<SecretBytes> take_pkcs1_message(ByteView encoded, std::size_t message_size) {
    // 0x00 0x02, at least eight bytes of padding that are not zero, 0x00, the message.
    constexpr std::size_t kLeastPadding = 8;
    const std::size_t size = encoded.size();
    // For a message of 48 bytes the block needs at least 3 + 8 + 48 = 59. The test also keeps
    // `separator` from wrapping and the indexes below in range.
    if (size < 3 + kLeastPadding + message_size)
        return std::nullopt;
    const std::size_t separator = size - message_size - 1;
    // Not zero when a byte is out of place, without a branch on any byte.
    unsigned wrong = encoded[0] | (encoded[1] ^ 2U) | encoded[separator];
    // Taking 1 from a zero byte wraps to 0xFFFFFFFF, which still has bits set after the shift. The
    // values 1 to 255 become 0 to 254, which the shift turns into zero.
    for (std::size_t i = 2; i < separator; ++i)
        wrong |= (encoded[i] - 1U) >> 8;
    if (wrong != 0)
        return std::nullopt;
    return SecretBytes(encoded.begin() + static_cast<std::ptrdiff_t>(separator + 1), encoded.end());
}

std::unique_ptr<RsaDecryptionKey> RsaDecryptionKey::prepare(ByteView private_key_info) {
    Key key = read_rsa_private_key_info(private_key_info);
    if (!key)
        return nullptr;
    Bytes modulus = modulus_of(*key);
    std::unique_ptr<RsaDecryptionKey> prepared(new RsaDecryptionKey(key.release(), std::move(modulus)));
    bool trusted = prepared->round_trip();
    std::thread([&] {
        try {
            // The trial stands before `trusted`, so that this thread makes its private operation
            // even when the first trial failed.
            trusted = prepared->round_trip() && trusted;
        } catch (...) {
            // An exception that left the thread's function would end the program through
            // `std::terminate`.
            trusted = false;
        }
    }).join();
    return trusted ? std::move(prepared) : nullptr;
}

RsaDecryptionKey::RsaDecryptionKey(evp_pkey_st* key, Bytes modulus) noexcept
    : key_(key), modulus_(std::move(modulus)) {}

RsaDecryptionKey::~RsaDecryptionKey() {
    EVP_PKEY_free(key_);
}

bool RsaDecryptionKey::takes(ByteView block) const {
    // Between big-endian numbers of equal length, the order of the bytes is the order of the
    // numbers, so the length has to be compared first.
    return block.size() == modulus_.size() &&
           std::lexicographical_compare(block.begin(), block.end(), modulus_.begin(), modulus_.end());
}

std::optional<SecretBytes> RsaDecryptionKey::decrypt(ByteView block, std::size_t message_size) const {
    const ErrorQueueGuard guard;
    const Context context = context_of(*key_);
    checked(EVP_PKEY_decrypt_init(context.get()));
    // The padding is judged with the size of the message, which libcrypto would judge apart, after it.
    checked(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING));
    // Without padding the result is as long as the modulus, leading zeros included, so the 0x00 at
    // the front is there to be judged.
    SecretBytes encoded(modulus_.size());
    std::size_t size = encoded.size();
    checked(EVP_PKEY_decrypt(context.get(), encoded.data(), &size, block.data(), block.size()));
    if (size != encoded.size())
        return std::nullopt;
    return take_pkcs1_message(encoded, message_size);
}

bool RsaDecryptionKey::round_trip() const {
    const ErrorQueueGuard guard;
    SecretBytes message(kTrialSize);
    checked(RAND_bytes(message.data(), static_cast<int>(message.size())));

    const Context context = context_of(*key_);
    checked(EVP_PKEY_encrypt_init(context.get()));
    checked(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING));
    Bytes block(modulus_.size());
    std::size_t size = block.size();
    checked(EVP_PKEY_encrypt(context.get(), block.data(), &size, message.data(), message.size()));
    block.resize(size);

    const std::optional<SecretBytes> decrypted = takes(block) ? decrypt(block, message.size()) : std::nullopt;
    return decrypted && equal_in_constant_time(*decrypted, message);
}

}  // namespace zelt::security::_pki
