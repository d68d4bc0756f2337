/*
 * Turns bytes into base64 text and back, in the standard or the URL-safe alphabet. Both directions
 * shift their input into an accumulator and take whole units from it, six bits for a digit or
 * eight for a byte, while `bits` counts those not yet taken. Bits already taken stay above them
 * and are masked off.
 */
#include "runtime/core/std/base64.h"

#include <algorithm>

namespace {

constexpr char kPad = '=';
constexpr std::size_t kGroupSize = 4;
constexpr int kDigitBits = 6;

constexpr std::string_view digits_of(Base64Alphabet alphabet) {
    return alphabet == Base64Alphabet::kStandard ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
                                                 : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
}

}  // namespace

std::string base64_encode(zelt::ByteView bytes, Base64Alphabet alphabet) {
    const std::string_view digits = digits_of(alphabet);
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * kGroupSize);
    std::uint32_t pending = 0;
    int bits = 0;
    for (const std::uint8_t byte : bytes) {
        pending = pending << 8 | byte;
        for (bits += 8; bits >= kDigitBits; bits -= kDigitBits)
            text += digits[(pending >> (bits - kDigitBits)) % digits.size()];
    }
    // The single byte 0x4D gives digit 19, "T", and leaves two bits; shifted up by four they make
    // 16, "Q", and two pads complete "TQ==".
    if (bits > 0)
        text += digits[(pending << (kDigitBits - bits)) % digits.size()];
    while (alphabet == Base64Alphabet::kStandard && text.size() % kGroupSize != 0)
        text += kPad;
    return text;
}

std::optional<zelt::SecretBytes> base64_decode(std::string_view text, Base64Alphabet alphabet) {
    if (alphabet == Base64Alphabet::kStandard && text.size() % kGroupSize != 0)
        return std::nullopt;
    // Only the third and fourth place of the last group can be padding.
    while (text.ends_with(kPad) && (text.size() - 1) % kGroupSize >= 2)
        text.remove_suffix(1);
    // A lone digit carries six bits, too few for a byte.
    if (text.size() % kGroupSize == 1)
        return std::nullopt;

    const std::string_view digits = digits_of(alphabet);
    zelt::SecretBytes bytes;
    // Exact, as 2 digits give 1 byte and 3 give 2, so the bytes never move to a larger buffer.
    bytes.reserve(text.size() * kDigitBits / 8);
    std::size_t pending = 0;
    int bits = 0;
    for (const char digit : text) {
        const std::size_t value = digits.find(digit);
        if (value == std::string_view::npos)
            return std::nullopt;
        pending = pending << kDigitBits | value;
        bits += kDigitBits;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(pending >> bits));
        }
    }
    return bytes;
}

std::size_t base64_valid_length(std::string_view text, Base64Alphabet alphabet) noexcept {
    // Padding counts wherever it stands, so a text that is valid throughout can still fail to
    // decode.
    const auto is_valid = [&](char c) { return c == kPad || digits_of(alphabet).find(c) != std::string_view::npos; };
    return static_cast<std::size_t>(std::ranges::find_if_not(text, is_valid) - text.begin());
}
