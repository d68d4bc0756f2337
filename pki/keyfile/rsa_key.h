#pragma once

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

Key make_rsa_key(const RsaPublicNumbers& numbers);
Key make_rsa_key(const RsaPublicNumbers& numbers, const RsaPrivateNumbers& secret);

/// Whether the numbers of a private key belong together. It spares the primality tests, which take a tenth of a second.
bool is_consistent_rsa_key(const EVP_PKEY& key);

}  // namespace zelt::security::_pki
