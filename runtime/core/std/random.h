#pragma once

// Randomness from the operating system. Each returns 0 or an error number.

#include <cstdint>

#include "runtime/core/bytes.h"

[[nodiscard]] int zelt_random_bytes(zelt::MutableByteView bytes) noexcept;
[[nodiscard]] int zelt_random_u32(std::uint32_t& value) noexcept;
