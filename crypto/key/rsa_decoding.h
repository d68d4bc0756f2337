#pragma once

#include "runtime/core/bytes.h"
#include "runtime/core/exception.h"

namespace CryptoPP {
class InvertibleRSAFunction;
class RSAFunction;
}  // namespace CryptoPP

namespace zelt::security::key {

// From PKCS #8 and SubjectPublicKeyInfo to the library's keys. Anything else throws `ZeltInvalidKeyException`.
CryptoPP::InvertibleRSAFunction decode_rsa_private_key(_rt::Origin origin, ByteView der);
CryptoPP::RSAFunction decode_rsa_public_key(_rt::Origin origin, ByteView der);

/// The PKCS #1 RSAPublicKey of a SubjectPublicKeyInfo, in DER; it fails as the decoders do.
Bytes rsa_public_key_to_pkcs1(_rt::Origin origin, ByteView der);

}  // namespace zelt::security::key
