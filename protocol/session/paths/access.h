#pragma once

#include <cstdint>

namespace _kiv::driver {

/// A right that a document root may grant.
enum class AccessType : std::uint8_t { kNone, kRead, kWrite, kOverwrite, kDelete };

}  // namespace _kiv::driver
