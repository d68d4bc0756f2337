#include "protocol/session/session_identifier.h"

#include <algorithm>
#include <array>

#include "auth/stores/utility.h"

namespace _kiv::proto {
namespace {

constexpr char kSource[] = "_kiv::proto::KivpSessionIdentifier";

zelt::ByteView without_leading_zeros(zelt::ByteView bytes) noexcept {
    return {std::ranges::find_if(bytes, [](std::uint8_t byte) { return byte != 0; }), bytes.end()};
}

}  // namespace

KivpSessionIdentifier KivpSessionIdentifier::generate() {
    std::array<std::uint8_t, kGeneratedLength> bytes{};
    _kiv::security::KivsUtility::generate_random_bytes(bytes);
    return KivpSessionIdentifier(bytes);
}

void KivpSessionIdentifier::copy_to(zelt::MutableByteView destination) const {
    if (destination.size() < bytes_.size())
        throw zelt::_rt::ZeltInsufficientBufferException(kSource, bytes_.size());
    std::ranges::copy(bytes_, destination.begin());
}

bool KivpSessionIdentifier::less(const KivpSessionIdentifier& other) const noexcept {
    const zelt::ByteView left = without_leading_zeros(bytes_);
    const zelt::ByteView right = without_leading_zeros(other.bytes_);
    return left.size() != right.size() ? left.size() < right.size() : std::ranges::lexicographical_compare(left, right);
}

}  // namespace _kiv::proto
