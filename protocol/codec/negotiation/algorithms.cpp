#include "protocol/codec/negotiation/algorithms.h"

#include <algorithm>

#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

constexpr char kBodySource[] = "_kiv::proto::msg::_struct::body::KivpStructExtensionBody";

enum class Mode : std::uint8_t { kNone, kCbc, kCtr, kGcm };
enum class Mac : std::uint8_t { kNone, kHmac, kVmac, kVmac64 };

struct Transformation {
    Mode mode = Mode::kNone;
    Mac mac = Mac::kNone;
    unsigned key_bits = 0;
};

/// AES with keys of 128, 192 and 256 bits, in that order.
struct CipherFamily {
    std::array<std::uint8_t, 3> ids;
    Mode mode;
    Mac mac;
};

constexpr CipherFamily kCipherFamilies[] = {
    {{2, 4, 8}, Mode::kCbc, Mac::kHmac},      {{21, 22, 23}, Mode::kCbc, Mac::kHmac},
    {{25, 26, 27}, Mode::kCbc, Mac::kVmac},   {{29, 30, 31}, Mode::kCbc, Mac::kVmac64},
    {{37, 38, 39}, Mode::kCtr, Mac::kHmac},   {{41, 42, 43}, Mode::kCtr, Mac::kVmac},
    {{45, 46, 47}, Mode::kCtr, Mac::kVmac64}, {{49, 50, 51}, Mode::kGcm, Mac::kNone},
};

Transformation find_transformation(std::uint16_t id) noexcept {
    constexpr unsigned kKeyBits[] = {128, 192, 256};
    for (const CipherFamily& family : kCipherFamilies) {
        for (std::size_t i = 0; i < family.ids.size(); ++i) {
            if (family.ids[i] == id)
                return {family.mode, family.mac, kKeyBits[i]};
        }
    }
    return {};
}

struct Digest {
    std::uint8_t id;
    unsigned bits;
    bool cryptographic;
};

constexpr Digest kDigests[] = {
    {2, 128, false},  {3, 128, false}, {4, 128, true},   {5, 160, true},  {6, 224, true},
    {7, 256, true},   {8, 384, true},  {9, 512, true},   {10, 192, true}, {11, 512, true},
    {12, 128, false}, {13, 160, true}, {14, 256, true},  {15, 320, true}, {16, 32, false},
    {17, 128, false}, {18, 64, false}, {19, 128, false}, {20, 64, false}, {21, 32, false},
};

const Digest* find_digest(std::uint8_t id) noexcept {
    const auto* found = std::ranges::find(kDigests, id, &Digest::id);
    return found == std::end(kDigests) ? nullptr : found;
}

}  // namespace

bool KivpStructBlockCipherExtensionBody::is_known_transformation(std::uint16_t id) noexcept {
    return id == cipher_id::kPlain || is_supported_transformation(id);
}

bool KivpStructBlockCipherExtensionBody::is_supported_transformation(std::uint16_t id) noexcept {
    return find_transformation(id).mode != Mode::kNone;
}

bool KivpStructBlockCipherExtensionBody::is_transformation_group(std::uint16_t id) noexcept {
    return find_transformation(id).mac == Mac::kHmac;
}

bool KivpStructBlockCipherExtensionBody::is_cbc_transformation(std::uint16_t id) noexcept {
    return find_transformation(id).mode == Mode::kCbc;
}

bool KivpStructBlockCipherExtensionBody::is_ctr_transformation(std::uint16_t id) noexcept {
    return find_transformation(id).mode == Mode::kCtr;
}

bool KivpStructBlockCipherExtensionBody::is_gcm_transformation(std::uint16_t id) noexcept {
    return find_transformation(id).mode == Mode::kGcm;
}

bool KivpStructBlockCipherExtensionBody::is_mac_variant_a(std::uint16_t id) noexcept {
    return find_transformation(id).mac == Mac::kVmac;
}

bool KivpStructBlockCipherExtensionBody::is_mac_variant_b(std::uint16_t id) noexcept {
    return find_transformation(id).mac == Mac::kVmac64;
}

unsigned KivpStructBlockCipherExtensionBody::get_key_bits(std::uint16_t id) noexcept {
    return find_transformation(id).key_bits;
}

void KivpStructBlockCipherExtensionBody::add_transformation(std::uint8_t id) {
    require_room(sizeof id);
    ids_.push_back(id);
}

bool KivpStructBlockCipherExtensionBody::has_transformation(std::uint16_t id) const noexcept {
    return std::ranges::find(ids_, id) != ids_.end();
}

std::uint8_t KivpStructBlockCipherExtensionBody::get_transformation_at(std::size_t index) const {
    if (index >= ids_.size())
        throw KivpStructException(
            kSource, "The given index for finding a transformation for cipher is over the number of them saved.");
    return ids_[index];
}

bool KivpStructMessageDigestExtensionBody::is_known_digest(std::uint8_t id) noexcept {
    return find_digest(id) != nullptr;
}

bool KivpStructMessageDigestExtensionBody::is_digest_group(std::uint8_t id) noexcept {
    const Digest* digest = find_digest(id);
    return digest && digest->cryptographic;
}

unsigned KivpStructMessageDigestExtensionBody::get_digest_bits(std::uint8_t id) {
    if (id == digest_id::kNone)
        return 0;
    const Digest* digest = find_digest(id);
    if (!digest)
        throw KivpStructException(kBodySource);
    return digest->bits;
}

void KivpStructMessageDigestExtensionBody::add_algorithm(std::uint8_t id) {
    require_room(sizeof id);
    ids_.push_back(id);
}

std::uint8_t KivpStructMessageDigestExtensionBody::get_algorithm_at(std::size_t index) const {
    if (index >= ids_.size())
        throw KivpStructException(
            kSource, "The given index for finding an algorithm of digest is over the number of them saved.");
    return ids_[index];
}

void KivpStructMessageDigestExtensionBody::code(Fields& io) {
    io.counted(ids_);
    if (io.is_reading())
        zelt_ilog_debug(kBodySource, "[%04zx]...", ids_.size());
}

}  // namespace _kiv::proto::msg::_struct::body
