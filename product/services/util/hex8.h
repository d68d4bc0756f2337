#pragma once

// A 32-bit number as exactly eight upper-case hexadecimal digits.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/strings.h"

inline std::string kiv_u32_to_hex8(std::uint32_t number) {
    return zelt::_rt::format_text("%08X", number);
}

/// Nothing for any other text.
inline std::optional<std::uint32_t> kiv_hex8_to_u32(std::string_view text) noexcept {
    if (text.size() != 8 || text.find_first_not_of("0123456789ABCDEF") != text.npos)
        return std::nullopt;
    std::uint32_t number = 0;
    std::from_chars(text.begin(), text.end(), number, 16);
    return number;
}
