#pragma once

#include <cstddef>
#include <optional>

#include "crypto/key/key.h"

namespace zelt::crypto {

/// RSAES-PKCS1-v1_5 decryption (RFC 8017, 7.2.2) of a message that must be `message_size` bytes long: nothing for any
/// block that holds no such message, whatever is wrong with it. The private operation is blinded, and the padding and
/// the message's size are judged together in constant time (`_pki::take_pkcs1_message`), so that neither what is
/// refused nor how long it takes tells a peer why. Throws `security::ZeltInvalidKeyException` for a key that is no RSA
/// private key in PKCS #8.
std::optional<SecretBytes> decrypt_rsa_message(const security::key::ZeltPrivateKey& key, ByteView block,
                                               std::size_t message_size);

}  // namespace zelt::crypto
