#include "crypto/key/rsa_decoding.h"

#include <cryptopp/rsa.h>

#include "crypto/exceptions.h"
#include "crypto/filter_utility.h"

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

Bytes rsa_public_key_to_pkcs1(_rt::Origin origin, ByteView der) {
    const CryptoPP::RSAFunction key = decode_rsa_public_key(origin, der);
    Bytes pkcs1;
    crypto::call_library<ZeltInvalidKeyException>(origin, [&] {
        CryptoPP::StringSinkTemplate<Bytes> sink(pkcs1);
        key.DEREncodePublicKey(sink);
    });
    return pkcs1;
}

}  // namespace zelt::security::key
