#include "crypto/checksum.h"

#include <array>

#include "crypto/hash/hash_factory.h"
#include "runtime/core/strings.h"

namespace zelt::util::hash {
namespace {

using security::ZeltNoSuchAlgorithmException;
using security::_hash::ZeltHashTransformationFactory;

constexpr char kHashSource[] = "zelt::util::hash::ZeltNonCryptographicHash";
constexpr char kChecksumSource[] = "zelt::util::hash::ZeltChecksum";

// The factory also has "MM-128", which is not offered here.
constexpr std::string_view kHashNames[] = {"MM-32", "XXH-3", "XXH-128", "XXH-64", "XXH-32"};
constexpr std::string_view kAdler32 = "Adler32";
constexpr std::string_view kChecksumNames[] = {"CRC32", kAdler32};

void check_room(_rt::Origin origin, MutableByteView output, std::size_t digest_size) {
    if (output.size() < digest_size)
        throw _rt::ZeltInsufficientBufferException(origin, digest_size);
}

}  // namespace

std::unique_ptr<ZeltNonCryptographicHash> ZeltNonCryptographicHash::get_instance(std::string_view algorithm) {
    if (!is_supported(algorithm))
        throw ZeltNoSuchAlgorithmException(kHashSource, "Unknown algorithm for non-cryptographic hash.");
    return std::make_unique<ZeltNonCryptographicHash>(algorithm, ZeltHashTransformationFactory::create_hash(algorithm));
}

bool ZeltNonCryptographicHash::is_supported(std::string_view algorithm) noexcept {
    return is_among(kHashNames, algorithm);
}

std::size_t ZeltNonCryptographicHash::digest(MutableByteView output) {
    check_room(kHashSource, output, get_digest_size());
    return NamedHash::digest(output);
}

std::unique_ptr<ZeltChecksum> ZeltChecksum::get_instance(std::string_view algorithm) {
    if (!is_supported(algorithm))
        throw ZeltNoSuchAlgorithmException(kChecksumSource, "Unknown algorithm for checksum.");
    return std::make_unique<ZeltChecksum>(algorithm, ZeltHashTransformationFactory::create_hash(algorithm));
}

bool ZeltChecksum::is_supported(std::string_view algorithm) noexcept {
    return is_among(kChecksumNames, algorithm);
}

bool ZeltChecksum::is_adler32(std::string_view algorithm) noexcept {
    return _rt::equals_ignore_case(algorithm, kAdler32);
}

std::size_t ZeltChecksum::digest(MutableByteView output) {
    check_room(kChecksumSource, output, get_digest_size());
    return NamedHash::digest(output);
}

std::uint32_t ZeltChecksum::get_value() {
    std::array<std::uint8_t, sizeof(std::uint32_t)> bytes{};
    if (get_digest_size() != bytes.size())
        _rt::throw_internal_error<_rt::ZeltStdException>(kChecksumSource);
    digest(bytes);
    return is_adler32(get_algorithm()) ? load_big_endian<std::uint32_t>(bytes.data())
                                       : load_little_endian<std::uint32_t>(bytes.data());
}

}  // namespace zelt::util::hash
