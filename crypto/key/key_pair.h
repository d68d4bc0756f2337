#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/exceptions.h"
#include "crypto/key/key.h"

namespace CryptoPP {
class InvertibleRSAFunction;
class RSAFunction;
}  // namespace CryptoPP

namespace zelt::security::key {

/// Its own clones of a public and a private key. A value.
class ZeltKeyPair {
public:
    ZeltKeyPair() = default;
    ZeltKeyPair(const ZeltPublicKey& public_key, const ZeltPrivateKey& private_key) { set(&public_key, &private_key); }
    ZeltKeyPair(const ZeltKeyPair& other) { set(other.public_key_.get(), other.private_key_.get()); }
    ZeltKeyPair& operator=(const ZeltKeyPair& other);

    std::unique_ptr<ZeltKeyPair> clone() const { return std::make_unique<ZeltKeyPair>(*this); }

    /// Null leaves that side empty.
    void set(const ZeltPublicKey* public_key, const ZeltPrivateKey* private_key);
    void clear() { set(nullptr, nullptr); }

    bool has_public() const noexcept { return public_key_ != nullptr; }
    bool has_private() const noexcept { return private_key_ != nullptr; }
    // An empty side throws `ZeltIllegalStateException`.
    const ZeltPublicKey& get_public() const;
    const ZeltPrivateKey& get_private() const;

private:
    std::unique_ptr<ZeltPublicKey> public_key_;
    std::unique_ptr<ZeltPrivateKey> private_key_;
};

/// Makes fresh RSA key pairs with the public exponent 17.
class ZeltKeyPairGenerator {
public:
    /// Any name but "RSA", in whatever case, throws `ZeltNoSuchAlgorithmException`.
    static std::unique_ptr<ZeltKeyPairGenerator> get_instance(std::string_view algorithm);
    explicit ZeltKeyPairGenerator(std::string_view algorithm) : algorithm_(algorithm) {}

    const std::string& get_algorithm() const noexcept { return algorithm_; }
    /// The size of the modulus in bits: 1024, as at first, or 2048.
    ZeltKeyPairGenerator& initialize(std::uint32_t key_size);
    std::unique_ptr<ZeltKeyPair> generate_key_pair() const;

    static std::unique_ptr<_factory::ZeltX509PublicKey> encode_public_key(const CryptoPP::RSAFunction& key);
    static std::unique_ptr<_factory::ZeltPKCS8PrivateKey> encode_private_key(
        const CryptoPP::InvertibleRSAFunction& key);

private:
    std::string algorithm_;
    std::uint32_t key_size_ = 1024;
};

}  // namespace zelt::security::key
