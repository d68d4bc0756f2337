#pragma once

#include <cstdint>
#include <string_view>

namespace _kiv::driver {

/// A name that settings use, and its code on the wire.
struct NamedCode {
    std::string_view name;
    std::uint16_t code;
};

inline constexpr std::uint16_t kUtf8CodePage = 65001;

inline constexpr NamedCode kEncodings[] = {{"US-ASCII", 1}, {"UTF8", kUtf8CodePage}, {"UTF16", 1200}, {"UTF32", 12000}};

}  // namespace _kiv::driver
