#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace _kiv::proto::msg::filter {

/// What the negotiated identifiers mean to the filters. One that is not in the tables throws
/// `ZeltIllegalArgumentException`.
class KivpMessageFilterUtility {
public:
    static std::string_view get_transformation(std::uint8_t cipher);
    static std::string_view get_algorithm(std::uint8_t cipher);
    /// In bytes.
    static std::size_t get_key_length(std::uint8_t cipher);
    /// Only for a cipher that needs a MAC. A digest unfit for an HMAC gives "HmacSHA256".
    static std::string_view get_mac_algorithm(std::uint8_t cipher, std::uint8_t digest);
    /// The code has exactly one bit.
    static int get_deflate_level(std::uint16_t code);
};

}  // namespace _kiv::proto::msg::filter
