/*
 * Turns the negotiated cipher, digest and compression codes into the names and numbers with which
 * the filters set up their ciphers, keys, MACs and deflaters. It keeps no state. A cipher or level
 * code that fits no case ends in require, which throws, while an unlisted digest falls back to a
 * default.
 */
#include "protocol/filters/envelope/filter_utility.h"

#include <bit>

#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/codec/negotiation/compressor.h"

namespace _kiv::proto::msg::filter {
namespace {

namespace digest_id = _struct::body::digest_id;
using Ciphers = _struct::body::KivpStructBlockCipherExtensionBody;
using _struct::body::CompressorFields;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "_kiv::proto::msg::filter::KivpMessageFilterUtility";

void require(bool in_table) {
    if (!in_table)
        throw ZeltIllegalArgumentException(kSource);
}

std::string_view hmac_over(std::uint8_t digest) noexcept {
    switch (digest) {
    case digest_id::kMd5: return "HmacMD5";
    case digest_id::kSha160: return "HmacSHA1";
    case digest_id::kSha224: return "HmacSHA224";
    case digest_id::kSha384: return "HmacSHA384";
    case digest_id::kSha512: return "HmacSHA512";
    default: return "HmacSHA256";
    }
}

}  // namespace

std::string_view KivpMessageFilterUtility::get_transformation(std::uint8_t cipher) {
    if (Ciphers::is_cbc_transformation(cipher))
        return "AES/CBC/PKCS5Padding";
    if (Ciphers::is_ctr_transformation(cipher))
        return "AES/CTR/NoPadding";
    require(Ciphers::is_gcm_transformation(cipher));
    return "AES/GCM/NoPadding";
}

std::string_view KivpMessageFilterUtility::get_algorithm(std::uint8_t cipher) {
    const std::string_view transformation = get_transformation(cipher);
    // The view is cut from a string literal, so it stays valid after the return:
    // "AES/CTR/NoPadding" gives "AES".
    return transformation.substr(0, transformation.find('/'));
}

std::size_t KivpMessageFilterUtility::get_key_length(std::uint8_t cipher) {
    const unsigned bits = Ciphers::get_key_bits(cipher);
    // Zero bits mark a cipher without an entry.
    require(bits != 0);
    return bits / 8;
}

std::string_view KivpMessageFilterUtility::get_mac_algorithm(std::uint8_t cipher, std::uint8_t digest) {
    // GCM is refused because its own tag protects the data. For the two variants below, the digest
    // is ignored.
    require(Ciphers::is_cbc_transformation(cipher) || Ciphers::is_ctr_transformation(cipher));
    if (Ciphers::is_mac_variant_a(cipher))
        return "VmacAES";
    return Ciphers::is_mac_variant_b(cipher) ? "VmacAES64" : hmac_over(digest);
}

int KivpMessageFilterUtility::get_deflate_level(std::uint16_t code) {
    require(std::has_single_bit(code) && (code & CompressorFields::kAllLevels) != 0);
    // Bit n means level n - 1: the code 0x0010, if the mask allows it, has four zero bits below
    // its one and gives 3.
    return std::countr_zero(code) - 1;
}

}  // namespace _kiv::proto::msg::filter
