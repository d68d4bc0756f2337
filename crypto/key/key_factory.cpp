/*
 * Makes RSA key objects from encoded key specifications. get_instance accepts only the RSA name,
 * and each generate method takes one exact specification class, whose bytes go into the new key
 * under the factory's algorithm name.
 */
#include "crypto/key/key_factory.h"

#include "runtime/core/strings.h"

namespace zelt::security::key {
namespace {

constexpr char kSource[] = "zelt::security::key::ZeltKeyFactory";

template <class Spec>
const Spec& as_exactly(const spec::ZeltKeySpec& spec) {
    // A class derived from Spec is refused too. The test also makes the downcast below valid; a
    // PKCS #8 specification given to generate_public throws here.
    if (!is_exactly<Spec>(spec))
        throw spec::ZeltInvalidKeySpecException(kSource, "The given type of a key specification is not supported.");
    return static_cast<const Spec&>(spec);
}

}  // namespace

std::unique_ptr<ZeltKeyFactory> ZeltKeyFactory::get_instance(std::string_view algorithm) {
    if (!_rt::equals_ignore_case(algorithm, kRsaAlgorithm))
        throw ZeltNoSuchAlgorithmException(kSource, "The given algorithm for key factory is unknown.");
    // Passes on the caller's spelling, not kRsaAlgorithm.
    return std::make_unique<ZeltKeyFactory>(algorithm);
}

std::unique_ptr<_factory::ZeltPKCS8PrivateKey> ZeltKeyFactory::generate_private(const spec::ZeltKeySpec& spec) const {
    return _factory::ZeltPKCS8PrivateKey::from_key_spec(as_exactly<spec::ZeltPKCS8EncodedKeySpec>(spec), algorithm_);
}

std::unique_ptr<_factory::ZeltX509PublicKey> ZeltKeyFactory::generate_public(const spec::ZeltKeySpec& spec) const {
    return _factory::ZeltX509PublicKey::from_key_spec(as_exactly<spec::ZeltX509EncodedKeySpec>(spec), algorithm_);
}

}  // namespace zelt::security::key
