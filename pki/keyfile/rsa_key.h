#pragma once

#include <optional>

#include "pki/keyfile/openssl.h"

namespace zelt::security::_pki {

// The numbers of an RSA key, big-endian, under the names that RFC 8017 gives them.

struct RsaPublicNumbers {
    ByteView n;
    ByteView e;
};

struct RsaPrivateNumbers {
    ByteView d;
    ByteView p;
    ByteView q;
    ByteView q_inverse;
};

Key make_rsa_key(const RsaPublicNumbers& numbers, const RsaPrivateNumbers& secret);

// The two forms of a private key that the logins read and write, without libcrypto's decoders and encoders, which take
// longer to set up than the rest of a login.

// Null for anything else, which the decoders may still know.
/// A PKCS #1 RSAPublicKey.
Key read_rsa_public_key(ByteView der);
/// An X.509 SubjectPublicKeyInfo of an RSA key.
Key read_rsa_subject_public_key_info(ByteView der);
/// A PKCS #1 RSAPrivateKey of two primes.
Key read_rsa_private_key(ByteView der);
/// A PKCS #8 PrivateKeyInfo around such a key, without attributes, as it is written in DER.
Key read_rsa_private_key_info(ByteView der);

Bytes write_rsa_subject_public_key_info(const EVP_PKEY& key);
/// The same of the numbers of a key, written without libcrypto. Throws for a zero.
Bytes write_rsa_subject_public_key_info(const RsaPublicNumbers& numbers);
/// The PKCS #8 PrivateKeyInfo of a key of two primes; nothing for another key.
std::optional<SecretBytes> write_rsa_private_key_info(const EVP_PKEY& key);

/// How a public key of RSA is written in DER.
enum class RsaPublicForm {
    kRsaPublicKey,          ///< PKCS #1
    kSubjectPublicKeyInfo,  ///< X.509, around the PKCS #1 form
};

/// The parts of an RSA public key in exactly the DER that it would be written in, where they lie in that DER.
struct UsualRsaPublicKey {
    /// The PKCS #1 RSAPublicKey.
    ByteView rsa_public_key;
    /// Each with the zero that keeps its first bit from making it negative, where it has one.
    RsaPublicNumbers numbers;
};

/// Nothing for any other bytes, which the decoders may still know.
std::optional<UsualRsaPublicKey> parse_usual_rsa_public_key(ByteView der, RsaPublicForm form);
/// The SubjectPublicKeyInfo of such a key, read without libcrypto's decoders and key objects.
std::optional<Bytes> read_usual_rsa_public_key(ByteView der, RsaPublicForm form);

/// How a private key of RSA is written in DER.
enum class RsaPrivateForm {
    kRsaPrivateKey,   ///< PKCS #1
    kPrivateKeyInfo,  ///< PKCS #8, around the PKCS #1 form
};

/// The PKCS #8 PrivateKeyInfo of an RSA key of two primes whose numbers belong together, when `der` is one in exactly
/// the DER that it would be written in. It is read and checked without libcrypto's decoders and key objects, whose
/// first use in a process takes longer than the rest of a login. Nothing for any other bytes, which the decoders may
/// still know.
std::optional<SecretBytes> read_usual_rsa_private_key(ByteView der, RsaPrivateForm form);
/// The same of the numbers of a key, or nothing when they do not belong together.
std::optional<SecretBytes> write_rsa_private_key_info(const RsaPublicNumbers& numbers, const RsaPrivateNumbers& secret);

/// Whether the numbers of a private key belong together. It spares the primality tests, which take a tenth of a second.
bool is_consistent_rsa_key(const EVP_PKEY& key);

}  // namespace zelt::security::_pki
