#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zelt {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using MutableByteView = std::span<std::uint8_t>;

inline ByteView bytes_of(std::string_view text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view text_of(ByteView bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline Bytes copy_of(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

template <class Allocator>
void append(std::vector<std::uint8_t, Allocator>& buffer, ByteView bytes) {
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
}

// Integers in a stated byte order. The caller has checked that `sizeof(T)` bytes are there.

template <std::unsigned_integral T>
constexpr T load_big_endian(const std::uint8_t* from) noexcept {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value << 8 | from[i]);
    return value;
}

template <std::unsigned_integral T>
constexpr T load_little_endian(const std::uint8_t* from) noexcept {
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        value = static_cast<T>(value << 8 | from[i]);
    return value;
}

template <std::unsigned_integral T>
constexpr void store_big_endian(std::uint8_t* to, T value) noexcept {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        to[i] = static_cast<std::uint8_t>(value >> 8 * (sizeof(T) - 1 - i));
}

template <std::unsigned_integral T>
constexpr void store_little_endian(std::uint8_t* to, T value) noexcept {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        to[i] = static_cast<std::uint8_t>(value >> 8 * i);
}

}  // namespace zelt
