#include "crypto/key/rsa_decoding.h"

#include <cryptopp/rsa.h>

#include "crypto/exceptions.h"
#include "crypto/filter_utility.h"
#include "pki/keyfile/rsa_key.h"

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

// The usual DER is taken apart by hand: the library's decoder reads it a byte at a time.
CryptoPP::RSAFunction decode_rsa_public_key(_rt::Origin origin, ByteView der) {
    const auto usual = _pki::parse_usual_rsa_public_key(der, _pki::RsaPublicForm::kSubjectPublicKeyInfo);
    if (!usual)
        return decode<CryptoPP::RSAFunction>(origin, der);
    const auto integer = [](ByteView digits) { return CryptoPP::Integer(digits.data(), digits.size()); };
    CryptoPP::RSAFunction key;
    key.Initialize(integer(usual->numbers.n), integer(usual->numbers.e));
    return key;
}

Bytes rsa_public_key_to_pkcs1(_rt::Origin origin, ByteView der) {
    if (const auto usual = _pki::parse_usual_rsa_public_key(der, _pki::RsaPublicForm::kSubjectPublicKeyInfo))
        return {usual->rsa_public_key.begin(), usual->rsa_public_key.end()};
    const CryptoPP::RSAFunction key = decode_rsa_public_key(origin, der);
    Bytes pkcs1;
    crypto::call_library<ZeltInvalidKeyException>(origin, [&] {
        CryptoPP::StringSinkTemplate<Bytes> sink(pkcs1);
        key.DEREncodePublicKey(sink);
    });
    return pkcs1;
}

}  // namespace zelt::security::key
