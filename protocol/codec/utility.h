#pragma once

#include <cstddef>
#include <cstdint>

namespace _kiv::proto::msg::_struct {

/// Blocks of 8 to 1024 bytes state their size as a code `c`, the size being `8 << c`.
class KivpStructUtility {
public:
    /// Ignores the three lowest bits. Throws `ZeltIllegalArgumentException` for a size that has no code.
    static std::uint8_t to_size_code(std::size_t size);
    /// Also refuses a size that the code would round down.
    static std::uint8_t to_exact_size_code(std::size_t size);
    /// Throws `ZeltIllegalArgumentException` for a code above 7.
    static std::size_t from_size_code(std::uint8_t code);
};

}  // namespace _kiv::proto::msg::_struct
