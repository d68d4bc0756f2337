/*
 * Checks a digest's name against a fixed list, then has the hash factory build the transformation
 * that the digest wraps.
 */
#include "crypto/message_digest.h"

#include "crypto/hash/hash_factory.h"

namespace zelt::security {
namespace {

constexpr char kSource[] = "zelt::security::ZeltMessageDigest";

// A name missing here is refused before the factory sees it. The digests in the HMAC table of
// crypto/mac.cpp must stay listed, or an HMAC without an engine cannot be made.
constexpr std::string_view kNames[] = {
    "MD2",     "MD4",   "MD5",       "SHA-1",      "SHA-224",    "SHA-256",    "SHA-384",
    "SHA-512", "Tiger", "Whirlpool", "RIPEMD-128", "RIPEMD-160", "RIPEMD-256", "RIPEMD-320",
};

}  // namespace

std::unique_ptr<ZeltMessageDigest> ZeltMessageDigest::get_instance(std::string_view algorithm) {
    if (!is_supported(algorithm))
        throw ZeltNoSuchAlgorithmException(kSource, "Unknown algorithm for message digest.");
    return std::make_unique<ZeltMessageDigest>(algorithm, _hash::ZeltHashTransformationFactory::create_hash(algorithm));
}

bool ZeltMessageDigest::is_supported(std::string_view algorithm) noexcept {
    return is_among(kNames, algorithm);
}

}  // namespace zelt::security
