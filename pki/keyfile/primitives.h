#pragma once

// What it takes to open an encrypted key file. The ciphers and digests of `crypto` lie above this layer.

#include <cstdint>
#include <initializer_list>

#include "pki/keyfile/openssl.h"

namespace zelt::security::_pki {

SecretBytes digest_of(const EVP_MD* algorithm, std::initializer_list<ByteView> parts);

/// Without padding. `key_and_iv` begins with the key and then the IV; `tag` is that of an authenticating cipher.
SecretBytes decrypt(const EVP_CIPHER* cipher, ByteView key_and_iv, ByteView data, ByteView tag = {});

/// The key derivation of OpenSSH: PBKDF2 with a hash made of bcrypt in the place of HMAC.
SecretBytes bcrypt_pbkdf(ByteView pass_phrase, ByteView salt, std::uint32_t rounds, std::size_t size);

}  // namespace zelt::security::_pki
