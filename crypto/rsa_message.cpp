/*
 * Decrypts one RSA block: it decodes the private key, turns away a block that cannot be a
 * ciphertext under it, applies the private operation and leaves the padding to
 * `take_pkcs1_message`.
 */
#include "crypto/rsa_message.h"

#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>

#include "crypto/exceptions.h"
#include "crypto/filter_utility.h"
#include "crypto/key/rsa_decoding.h"
#include "pki/keyfile/rsa_decryption.h"

namespace zelt::crypto {
namespace {

constexpr char kSource[] = "zelt::crypto::decrypt_rsa_message";

}  // namespace

std::optional<SecretBytes> decrypt_rsa_message(const security::key::ZeltPrivateKey& key, ByteView block,
                                               std::size_t message_size) {
    const CryptoPP::InvertibleRSAFunction rsa = security::key::decode_rsa_private_key(kSource, key.get_encoded());
    const CryptoPP::Integer& modulus = rsa.GetModulus();
    // What the public half makes: as long as the modulus, and below it.
    if (block.size() != modulus.ByteCount())
        return std::nullopt;
    const CryptoPP::Integer encrypted(block.data(), block.size());
    if (encrypted >= modulus)
        return std::nullopt;

    // As long as the modulus, 256 bytes for 2048 bits, because `Encode` fills the front with
    // zeros. The padded block starts with a zero byte, which the integer alone does not keep.
    SecretBytes encoded(block.size());
    call_library(kSource, [&] {
        CryptoPP::AutoSeededRandomPool random;
        rsa.CalculateInverse(random, encrypted).Encode(encoded.data(), encoded.size());
    });
    return security::_pki::take_pkcs1_message(encoded, message_size);
}

}  // namespace zelt::crypto
