#pragma once

// The two uses of cryptography that tokens and handlers have in common.

#include <cstddef>
#include <string_view>

#include "crypto/key/key.h"

namespace _kiv::auth {

inline constexpr std::size_t kAesKeySize = 32;
inline constexpr char kSha256WithRsa[] = "SHA256WithRSA";

/// A random IV, followed by `plain` under AES-256 in CBC mode with PKCS #5 padding.
zelt::SecretBytes encrypt_with_iv(zelt::ByteView key, zelt::ByteView plain);
/// Whether the bytes can be an IV and whole blocks of ciphertext.
bool has_encrypted_size(zelt::ByteView encrypted) noexcept;
/// Another size raises `ZeltIllegalBlockSizeException`, bad padding `ZeltStdException`.
zelt::SecretBytes decrypt_with_iv(zelt::ByteView key, zelt::ByteView encrypted);

/// For keys of up to 8192 bits.
zelt::Bytes make_signature(std::string_view algorithm, const zelt::security::key::ZeltPrivateKey& key,
                           zelt::ByteView message);
bool is_signed_by(std::string_view algorithm, const zelt::security::key::ZeltPublicKey& key, zelt::ByteView message,
                  zelt::ByteView signature);

}  // namespace _kiv::auth
