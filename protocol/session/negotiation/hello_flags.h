#pragma once

// The flags of a HELLO whose meaning is the session's, and not the codec's.

#include <cstdint>

namespace _kiv::proto::hello_flag {

// Of its session properties.
inline constexpr std::uint8_t kSchOption = 0x08;
inline constexpr std::uint8_t kWaitForSecondaries = 0x04;

// Of its body for a run without application I/O.
inline constexpr std::uint8_t kNoAioA = 0x80;
inline constexpr std::uint8_t kNoAioB = 0x40;
inline constexpr std::uint8_t kNoAioC = 0x20;

}  // namespace _kiv::proto::hello_flag
