#pragma once

// The names under which settings list encodings, digests and ciphers, and their codes on the wire. Names match exactly.
// What is in no table is a `ZeltIllegalArgumentException`.

#include <cstdint>
#include <span>
#include <string_view>

#include "protocol/session/paths/code_pages.h"

namespace _kiv::driver {

std::span<const NamedCode> encoding_names() noexcept;
std::span<const NamedCode> digest_method_names() noexcept;
std::span<const NamedCode> crypt_method_names() noexcept;

std::uint16_t encoding_to_code_page(std::string_view name);
std::string_view code_page_to_encoding(std::uint16_t code_page);

std::uint8_t digest_to_code(std::string_view name);
std::string_view code_to_digest(std::uint8_t code);

std::uint8_t crypt_method_to_code(std::string_view name);

/// Each level from -1 to 9 has a bit of its own.
std::uint16_t deflate_level_to_code(int level);
int code_to_deflate_level(std::uint16_t code);
std::uint8_t get_deflate_method() noexcept;
bool is_deflate_method(std::uint8_t method) noexcept;

}  // namespace _kiv::driver
