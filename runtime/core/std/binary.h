#pragma once

#include <endian.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/core/bytes.h"

// Each reader takes a field off the front of `rest`, or gives nothing and leaves it as it was.
std::optional<std::uint32_t> zelt_read_be32(zelt::ByteView& rest) noexcept;
std::optional<std::string_view> zelt_read_cstring(zelt::ByteView& rest) noexcept;
std::optional<zelt::ByteView> zelt_read_be32_string(zelt::ByteView& rest) noexcept;

inline std::uint64_t zelt_htonll(std::uint64_t value) noexcept {
    return htobe64(value);
}
inline std::uint64_t zelt_ntohll(std::uint64_t value) noexcept {
    return be64toh(value);
}

std::uint32_t zelt_murmurhash3_x86_32(zelt::ByteView data, std::uint32_t seed) noexcept;
