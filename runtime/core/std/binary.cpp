/*
 * Takes big-endian numbers and strings off the front of a byte view, and hashes bytes to 32 bits.
 * The string readers copy nothing: what they return points into the caller's buffer, which must
 * outlive it.
 */
#include "runtime/core/std/binary.h"

#include <bit>

std::optional<std::uint32_t> zelt_read_be32(zelt::ByteView& rest) noexcept {
    if (rest.size() < sizeof(std::uint32_t))
        return std::nullopt;
    const auto value = zelt::load_big_endian<std::uint32_t>(rest.data());
    rest = rest.subspan(sizeof value);
    return value;
}

std::optional<std::string_view> zelt_read_cstring(zelt::ByteView& rest) noexcept {
    const std::string_view text = zelt::text_of(rest);
    const std::size_t length = text.find('\0');
    if (length == std::string_view::npos)
        return std::nullopt;
    rest = rest.subspan(length + 1);
    return text.substr(0, length);
}

std::optional<zelt::ByteView> zelt_read_be32_string(zelt::ByteView& rest) noexcept {
    // Read from a copy, so that a length larger than what is left does not use up the four length
    // bytes in `rest`.
    zelt::ByteView content = rest;
    const auto length = zelt_read_be32(content);
    if (!length || *length > content.size())
        return std::nullopt;
    rest = content.subspan(*length);
    return content.first(*length);
}

// The constants are those of the published algorithm.
std::uint32_t zelt_murmurhash3_x86_32(zelt::ByteView data, std::uint32_t seed) noexcept {
    const auto scramble = [](std::uint32_t block) { return std::rotl(block * 0xcc9e2d51, 15) * 0x1b873593; };

    std::uint32_t hash = seed;
    zelt::ByteView rest = data;
    for (; rest.size() >= sizeof hash; rest = rest.subspan(sizeof hash))
        hash = std::rotl(hash ^ scramble(zelt::load_little_endian<std::uint32_t>(rest.data())), 13) * 5 + 0xe6546b64;

    std::uint32_t tail = 0;
    // Runs from the last byte to the first, so the tail 01 02 03 becomes 0x030201; an empty tail
    // stays 0 and changes nothing.
    for (std::size_t i = rest.size(); i-- > 0;)
        tail = tail << 8 | rest[i];
    hash ^= scramble(tail) ^ static_cast<std::uint32_t>(data.size());

    hash = (hash ^ hash >> 16) * 0x85ebca6b;
    hash = (hash ^ hash >> 13) * 0xc2b2ae35;
    return hash ^ hash >> 16;
}
