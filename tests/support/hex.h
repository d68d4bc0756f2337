#pragma once

#include <string>
#include <string_view>

#include "runtime/core/strings.h"

namespace test {

/// The bytes of "13 12 00 80" or "1312 0080": anything between the pairs of digits is passed over.
inline zelt::Bytes from_hex(std::string_view text) {
    zelt::Bytes bytes;
    constexpr std::string_view kDigits = "0123456789abcdefABCDEF";
    for (auto at = text.find_first_of(kDigits); at != text.npos; at = text.find_first_of(kDigits, at + 2))
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(at, 2)), nullptr, 16)));
    return bytes;
}

inline std::string to_hex(zelt::ByteView bytes) {
    return zelt::_rt::zelt_hex_dump(bytes);
}

}  // namespace test
