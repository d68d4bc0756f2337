#pragma once

#include <algorithm>
#include <string_view>

#include "runtime/core/bytes.h"

namespace zelt::io {

class ZeltFile;

namespace _util {

/// Stops at the first difference, so it is not for secrets.
inline bool zelt_bytes_equal(ByteView left, ByteView right) noexcept {
    return std::ranges::equal(left, right);
}

struct ZeltByteArrayUtility {
    static Bytes copy_bytes(ByteView bytes);
    /// Prints the title, then sixteen bytes a line after their offset, on standard output.
    static void print_hex(std::string_view title, ByteView bytes);
};

struct ZeltFileUtility {
    /// Fails as `ZeltRandomAccessFile` does.
    static Bytes read_all(const ZeltFile& file);
};

}  // namespace _util
}  // namespace zelt::io
