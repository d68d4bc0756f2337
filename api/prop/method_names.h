#pragma once

// The public codes of ciphers and digests, which are the indexes of these tables. The wire has ids of its own, and the
// two meet only by name.

#include <array>
#include <cstdint>
#include <string_view>

namespace kiv::_prop {

// clang-format off
inline constexpr auto kCryptMethodNames = std::to_array<std::string_view>({
    "PLAIN",
    "AES256/CBC", "AES128/CBC", "AES192/CBC",
    "AES256/CBC/VMAC", "AES128/CBC/VMAC", "AES192/CBC/VMAC",
    "AES256/CBC/VMAC64", "AES128/CBC/VMAC64", "AES192/CBC/VMAC64",
    "AES256/CTR/HMAC", "AES128/CTR/HMAC", "AES192/CTR/HMAC",
    "AES256/CTR/VMAC", "AES128/CTR/VMAC", "AES192/CTR/VMAC",
    "AES256/CTR/VMAC64", "AES128/CTR/VMAC64", "AES192/CTR/VMAC64",
    "AES256/GCM", "AES128/GCM", "AES192/GCM",
});
// clang-format on

inline constexpr auto kDigestMethodNames =
    std::to_array<std::string_view>({"NONE", "SHA256", "SHA160", "SHA512", "SHA384", "SHA224", "MD5", "MM32", "MM128",
                                     "XXH3", "XXH128", "XXH64", "XXH32"});

}  // namespace kiv::_prop
