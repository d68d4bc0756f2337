#pragma once

#include <cstddef>

namespace zelt {

/// The unit in which processors hand memory to one another. What one thread writes for every file is kept on lines of
/// its own, away from what the others read or write for every file: a write takes the whole line away from every
/// other processor, and each of them waits for it to come back.
inline constexpr std::size_t kCacheLineSize = 64;

}  // namespace zelt
