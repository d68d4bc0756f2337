#include "crypto/key/rsa_decoding.h"

#include <cryptopp/rsa.h>

#include "crypto/exceptions.h"
#include "crypto/filter/filter_utility.h"

namespace zelt::security::key {
namespace {

template <class LibraryKey>
LibraryKey decode(_rt::Origin origin, ByteView der) {
    return crypto::call_library<ZeltInvalidKeyException>(origin, [&] {
        CryptoPP::StringStore source(der.data(), der.size());
        LibraryKey key;
        key.BERDecode(source);
        return key;
    });
}

}  // namespace

CryptoPP::InvertibleRSAFunction decode_rsa_private_key(_rt::Origin origin, ByteView der) {
    return decode<CryptoPP::InvertibleRSAFunction>(origin, der);
}

CryptoPP::RSAFunction decode_rsa_public_key(_rt::Origin origin, ByteView der) {
    return decode<CryptoPP::RSAFunction>(origin, der);
}

}  // namespace zelt::security::key
