#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "crypto/exceptions.h"
#include "crypto/key/key.h"
#include "crypto/key/key_spec.h"

namespace zelt::security::key {

inline constexpr char kRsaAlgorithm[] = "RSA";

/// Turns specifications into keys that carry the factory's algorithm name. It does not look inside the bytes.
class ZeltKeyFactory {
public:
    /// Any name but "RSA", in whatever case, throws `ZeltNoSuchAlgorithmException`.
    static std::unique_ptr<ZeltKeyFactory> get_instance(std::string_view algorithm);
    explicit ZeltKeyFactory(std::string_view algorithm) : algorithm_(algorithm) {}

    const std::string& get_algorithm() const noexcept { return algorithm_; }

    // A specification of the wrong class throws `ZeltInvalidKeySpecException`.
    std::unique_ptr<_factory::ZeltPKCS8PrivateKey> generate_private(const spec::ZeltKeySpec& spec) const;
    std::unique_ptr<_factory::ZeltX509PublicKey> generate_public(const spec::ZeltKeySpec& spec) const;

private:
    std::string algorithm_;
};

namespace _factory {

/// Encoded bytes that outlive their key or specification.
class ZeltKeyUtility {
public:
    static SecretBytes get_encoded(const ZeltKey& key) { return secret_copy_of(key.get_encoded()); }
    static SecretBytes get_encoded(const spec::ZeltEncodedKeySpec& spec) { return secret_copy_of(spec.get_encoded()); }
};

}  // namespace _factory
}  // namespace zelt::security::key

namespace zelt::crypto::key {

/// Names a symmetric algorithm and no more: secret keys are constructed from their bytes.
class ZeltSecretKeyFactory {
public:
    explicit ZeltSecretKeyFactory(std::string_view algorithm = {}) : algorithm_(algorithm) {}

    const std::string& get_algorithm() const noexcept { return algorithm_; }

private:
    std::string algorithm_;
};

}  // namespace zelt::crypto::key
