#pragma once

#include <cstdint>

namespace _kiv::transport {

/// The name of one of Xarn's congestion modes, by the flag that a negotiation carries; empty for any other value.
constexpr const char* cong_mode_name(std::uint16_t flag) noexcept {
    switch (flag) {
    case 1: return "FAIR";
    case 2: return "FAIR_FAST_START";
    case 4: return "AGGRESSIVE";
    case 8: return "MODEST";
    case 16: return "TARGET";
    default: return "";
    }
}

}  // namespace _kiv::transport
