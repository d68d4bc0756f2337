#include "crypto/key/key_pair.h"

#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>

#include "crypto/filter_utility.h"
#include "crypto/key/key_factory.h"
#include "runtime/core/strings.h"

namespace zelt::security::key {
namespace {

using _rt::ZeltIllegalStateException;
using crypto::call_library;

constexpr char kPairSource[] = "zelt::security::key::ZeltKeyPair";
constexpr char kGeneratorSource[] = "zelt::security::key::ZeltKeyPairGenerator";

SecretBytes der_of(const CryptoPP::CryptoMaterial& key) {
    SecretBytes der;
    CryptoPP::StringSinkTemplate<SecretBytes> sink(der);
    call_library(kGeneratorSource, [&] { key.Save(sink); });
    return der;
}

}  // namespace

ZeltKeyPair& ZeltKeyPair::operator=(const ZeltKeyPair& other) {
    set(other.public_key_.get(), other.private_key_.get());
    return *this;
}

void ZeltKeyPair::set(const ZeltPublicKey* public_key, const ZeltPrivateKey* private_key) {
    public_key_ = public_key ? public_key->clone() : nullptr;
    private_key_ = private_key ? private_key->clone() : nullptr;
}

const ZeltPublicKey& ZeltKeyPair::get_public() const {
    if (!public_key_)
        throw ZeltIllegalStateException(kPairSource, "No public key is loaded.");
    return *public_key_;
}

const ZeltPrivateKey& ZeltKeyPair::get_private() const {
    if (!private_key_)
        throw ZeltIllegalStateException(kPairSource, "No private key is loaded.");
    return *private_key_;
}

std::unique_ptr<ZeltKeyPairGenerator> ZeltKeyPairGenerator::get_instance(std::string_view algorithm) {
    if (!_rt::equals_ignore_case(algorithm, kRsaAlgorithm))
        throw ZeltNoSuchAlgorithmException(kGeneratorSource, "The given algorithm is not 'RSA'.");
    return std::make_unique<ZeltKeyPairGenerator>(algorithm);
}

ZeltKeyPairGenerator& ZeltKeyPairGenerator::initialize(std::uint32_t key_size) {
    if (key_size != 1024 && key_size != 2048)
        throw _rt::ZeltIllegalArgumentException(kGeneratorSource, "The given key size MUST be 1024 or 2048 for RSA.");
    key_size_ = key_size;
    return *this;
}

std::unique_ptr<ZeltKeyPair> ZeltKeyPairGenerator::generate_key_pair() const {
    CryptoPP::InvertibleRSAFunction key;
    call_library(kGeneratorSource, [&] {
        CryptoPP::AutoSeededRandomPool random;
        key.GenerateRandomWithKeySize(random, key_size_);
    });
    return std::make_unique<ZeltKeyPair>(*encode_public_key(key), *encode_private_key(key));
}

// From a fresh object: in the library a private key is a public key too, and would save its private numbers.
std::unique_ptr<_factory::ZeltX509PublicKey> ZeltKeyPairGenerator::encode_public_key(const CryptoPP::RSAFunction& key) {
    CryptoPP::RSAFunction public_half;
    public_half.Initialize(key.GetModulus(), key.GetPublicExponent());
    return ZeltKeyFactory(kRsaAlgorithm).generate_public(spec::ZeltX509EncodedKeySpec(der_of(public_half)));
}

std::unique_ptr<_factory::ZeltPKCS8PrivateKey> ZeltKeyPairGenerator::encode_private_key(
    const CryptoPP::InvertibleRSAFunction& key) {
    return ZeltKeyFactory(kRsaAlgorithm).generate_private(spec::ZeltPKCS8EncodedKeySpec(der_of(key)));
}

}  // namespace zelt::security::key
