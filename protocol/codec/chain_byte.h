#pragma once

#include <cstdint>

namespace _kiv::proto::msg::_struct {

/// The first byte of every extension header and body: the type of the next one (0 after the last) and a flag that
/// nothing gives a meaning.
class ChainByte {
public:
    std::uint8_t get_next_type() const noexcept { return chain_ & kTypeMask; }
    bool get_flag() const noexcept { return (chain_ & kFlag) != 0; }
    void set_flag() noexcept { chain_ |= kFlag; }
    void clear_flag() noexcept { chain_ &= kTypeMask; }
    void set_flag_value(bool on) noexcept { on ? set_flag() : clear_flag(); }

protected:
    static constexpr std::uint8_t kFlag = 0x80;
    static constexpr std::uint8_t kTypeMask = 0x7F;

    void set_next_type_unchecked(std::uint8_t type) noexcept {
        chain_ = static_cast<std::uint8_t>((chain_ & kFlag) | (type & kTypeMask));
    }

    std::uint8_t chain_ = 0;
};

}  // namespace _kiv::proto::msg::_struct
