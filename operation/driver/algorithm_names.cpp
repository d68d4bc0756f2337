/*
 * Translates the names that settings use into wire codes and back. Encodings, digests and ciphers
 * are rows of fixed tables, and one linear search serves both directions by comparing either the
 * name or the code column. Deflate levels have no table: a level is computed into a single bit and
 * recovered from that bit's position. Anything unknown ends in an exception that carries the
 * refusal text of its kind.
 */
#include "operation/driver/algorithm_names.h"

#include <algorithm>
#include <bit>

#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/codec/negotiation/compressor.h"

namespace _kiv::driver {
namespace {

namespace cipher_id = proto::msg::_struct::body::cipher_id;
namespace digest_id = proto::msg::_struct::body::digest_id;
using proto::msg::_struct::body::CompressorFields;
using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "_kiv::driver::_session::KivdSessionNegotiationIntercepter";

constexpr char kUnknownEncoding[] = "The given encoding is not supported.";

constexpr int kDefaultDeflateLevel = -1;
constexpr int kHighestDeflateLevel = 9;

// The search for a code stops at the first row that has it, so if a code ever gets a second name,
// the row order decides which one `code_to_digest` returns.
constexpr NamedCode kDigestMethods[] = {
    {"NONE", digest_id::kNone},     {"MD5", digest_id::kMd5},       {"SHA160", digest_id::kSha160},
    {"SHA224", digest_id::kSha224}, {"SHA256", digest_id::kSha256}, {"SHA384", digest_id::kSha384},
    {"SHA512", digest_id::kSha512}, {"MM32", digest_id::kMm32},     {"MM128", digest_id::kMm128},
    {"XXH3", digest_id::kXxh3},     {"XXH128", digest_id::kXxh128}, {"XXH64", digest_id::kXxh64},
    {"XXH32", digest_id::kXxh32},
};

// Several names may share a code: "AES128/CBC" is short for "AES128/CBC/HMAC", and likewise for
// the other key sizes. This table is searched by name only, so the shared codes cause no ambiguity
// here.
constexpr NamedCode kCryptMethods[] = {
    {"PLAIN", cipher_id::kPlain},
    {"AES128/CBC", cipher_id::kAes128CbcHmac},
    {"AES128/CBC/HMAC", cipher_id::kAes128CbcHmac},
    {"AES192/CBC", cipher_id::kAes192CbcHmac},
    {"AES192/CBC/HMAC", cipher_id::kAes192CbcHmac},
    {"AES256/CBC", cipher_id::kAes256CbcHmac},
    {"AES256/CBC/HMAC", cipher_id::kAes256CbcHmac},
    {"AES128/CBC/VMAC", cipher_id::kAes128CbcVmac},
    {"AES192/CBC/VMAC", cipher_id::kAes192CbcVmac},
    {"AES256/CBC/VMAC", cipher_id::kAes256CbcVmac},
    {"AES128/CBC/VMAC64", cipher_id::kAes128CbcVmac64},
    {"AES192/CBC/VMAC64", cipher_id::kAes192CbcVmac64},
    {"AES256/CBC/VMAC64", cipher_id::kAes256CbcVmac64},
    {"AES128/CTR/HMAC", cipher_id::kAes128CtrHmac},
    {"AES192/CTR/HMAC", cipher_id::kAes192CtrHmac},
    {"AES256/CTR/HMAC", cipher_id::kAes256CtrHmac},
    {"AES128/CTR/VMAC", cipher_id::kAes128CtrVmac},
    {"AES192/CTR/VMAC", cipher_id::kAes192CtrVmac},
    {"AES256/CTR/VMAC", cipher_id::kAes256CtrVmac},
    {"AES128/CTR/VMAC64", cipher_id::kAes128CtrVmac64},
    {"AES192/CTR/VMAC64", cipher_id::kAes192CtrVmac64},
    {"AES256/CTR/VMAC64", cipher_id::kAes256CtrVmac64},
    {"AES128/GCM", cipher_id::kAes128Gcm},
    {"AES192/GCM", cipher_id::kAes192Gcm},
    {"AES256/GCM", cipher_id::kAes256Gcm},
};

// The member pointer picks the column to compare, and the whole row is returned so that the caller
// can read the other one. The reference, and a name taken from it, stay valid after the call
// because the tables have static storage.
template <class Key>
const NamedCode& look_up(std::span<const NamedCode> table, Key NamedCode::*column, Key key, const char* refusal) {
    const auto found = std::ranges::find(table, key, column);
    if (found == table.end())
        throw ZeltIllegalArgumentException(kSource, refusal);
    return *found;
}

}  // namespace

std::span<const NamedCode> encoding_names() noexcept {
    return kEncodings;
}

std::span<const NamedCode> digest_method_names() noexcept {
    return kDigestMethods;
}

std::span<const NamedCode> crypt_method_names() noexcept {
    return kCryptMethods;
}

std::uint16_t encoding_to_code_page(std::string_view name) {
    return look_up(kEncodings, &NamedCode::name, name, kUnknownEncoding).code;
}

// If several encodings share a code page, the first one in the table is returned.
std::string_view code_page_to_encoding(std::uint16_t code_page) {
    return look_up(kEncodings, &NamedCode::code, code_page, kUnknownEncoding).name;
}

std::uint8_t digest_to_code(std::string_view name) {
    // The table holds 16-bit codes, so one that doesn't fit into a byte would be cut off here
    // without an error.
    return static_cast<std::uint8_t>(
        look_up(kDigestMethods, &NamedCode::name, name, "The given digest method is not supported.").code);
}

std::string_view code_to_digest(std::uint8_t code) {
    constexpr char kRefusal[] = "The given digest method on transport is not supported.";
    // The template deduces its key type from both the column and the key, so the byte has to be
    // widened to match.
    return look_up(kDigestMethods, &NamedCode::code, std::uint16_t{code}, kRefusal).name;
}

// A short name gives the same code as its long form, so the peer can't tell which of the two was
// configured.
std::uint8_t crypt_method_to_code(std::string_view name) {
    return static_cast<std::uint8_t>(
        look_up(kCryptMethods, &NamedCode::name, name, "The given crypt method is not supported.").code);
}

std::uint16_t deflate_level_to_code(int level) {
    // The range has to be checked before the shift, whose count must not be negative.
    if (level < kDefaultDeflateLevel || level > kHighestDeflateLevel)
        throw ZeltIllegalArgumentException(kSource, "The given deflate level on presentation is not supported.");
    // Level -1 shifts by 0 and gives 1, level 0 gives 2, level 6 shifts by 7 and gives 128, and
    // level 9 gives 1024.
    return static_cast<std::uint16_t>(1U << (level - kDefaultDeflateLevel));
}

int code_to_deflate_level(std::uint16_t code) {
    // Zero and a combination of several levels both fail the single-bit test; the mask then
    // refuses a lone bit that stands for no level.
    if (!std::has_single_bit(code) || (code & CompressorFields::kAllLevels) == 0)
        throw ZeltIllegalArgumentException(kSource, "The given deflate level on transport is not supported.");
    // The reverse of the shift above: 128 has seven trailing zeros, and 7 - 1 is level 6.
    return std::countr_zero(code) + kDefaultDeflateLevel;
}

std::uint8_t get_deflate_method() noexcept {
    return CompressorFields::kDeflate;
}

bool is_deflate_method(std::uint8_t method) noexcept {
    return method == CompressorFields::kDeflate;
}

}  // namespace _kiv::driver
