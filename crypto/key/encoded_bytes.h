#pragma once

#include <algorithm>

#include "runtime/core/bytes.h"
#include "runtime/core/exception.h"

namespace zelt::security {

inline constexpr char kShortEncodingBuffer[] = "The given length is less than the length encoded.";

/// The copying form of `get_encoded`, which tells a caller without a buffer the size that it needs.
inline std::size_t copy_encoded(_rt::Origin origin, ByteView encoded, MutableByteView buffer) {
    if (buffer.data() == nullptr || buffer.size() < encoded.size())
        throw _rt::ZeltInsufficientBufferException(origin, encoded.size(), kShortEncodingBuffer);
    std::ranges::copy(encoded, buffer.begin());
    return encoded.size();
}

}  // namespace zelt::security
