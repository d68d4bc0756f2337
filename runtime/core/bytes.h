#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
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

// Integers in a stated byte order. The caller has checked that `sizeof(T)` bytes are there. Each is spelt out byte by
// byte, a form that the compiler turns into one load or store, swapped as needed; a loop it leaves a loop.

template <std::unsigned_integral T>
constexpr T load_big_endian(const std::uint8_t* from) noexcept {
    return [from]<std::size_t... I>(std::index_sequence<I...>) {
        return static_cast<T>(((T{from[I]} << 8 * (sizeof(T) - 1 - I)) | ...));
    }
    (std::make_index_sequence<sizeof(T)>());
}

template <std::unsigned_integral T>
constexpr T load_little_endian(const std::uint8_t* from) noexcept {
    return [from]<std::size_t... I>(std::index_sequence<I...>) {
        return static_cast<T>(((T{from[I]} << 8 * I) | ...));
    }
    (std::make_index_sequence<sizeof(T)>());
}

template <std::unsigned_integral T>
constexpr void store_big_endian(std::uint8_t* to, T value) noexcept {
    [ to, value ]<std::size_t... I>(std::index_sequence<I...>) {
        ((to[I] = static_cast<std::uint8_t>(value >> 8 * (sizeof(T) - 1 - I))), ...);
    }
    (std::make_index_sequence<sizeof(T)>());
}

template <std::unsigned_integral T>
constexpr void store_little_endian(std::uint8_t* to, T value) noexcept {
    [ to, value ]<std::size_t... I>(std::index_sequence<I...>) {
        ((to[I] = static_cast<std::uint8_t>(value >> 8 * I)), ...);
    }
    (std::make_index_sequence<sizeof(T)>());
}

}  // namespace zelt
