#pragma once

// The numbers that the properties take. Those of ciphers and digests come from `KivCommandProperties::to_crypt_method`
// and `to_digest_method`.

#include <cstdint>

namespace kiv {

/// Why an operation or one of its files ended: 0 is success, and codes from 0x8000 on are errors.
using Reason = std::uint16_t;

/// For a size, a rate or a time.
inline constexpr std::int32_t kNoLimit = -1;

inline constexpr std::int32_t kTransportTcp = 1;
inline constexpr std::int32_t kTransportXarn = 2;
inline constexpr std::int32_t kTransportWebSocket = 3;

inline constexpr std::int32_t kEncodingUtf8 = 1;
inline constexpr std::int32_t kEncodingUtf16 = 2;
inline constexpr std::int32_t kEncodingUtf32 = 3;
inline constexpr std::int32_t kEncodingUsAscii = 4;

inline constexpr std::int32_t kHostKeyCheckingNo = 0;
inline constexpr std::int32_t kHostKeyCheckingYes = 1;
inline constexpr std::int32_t kHostKeyCheckingAsk = 2;

inline constexpr std::int32_t kDigestSha256 = 1;
inline constexpr std::int32_t kDigestSha160 = 2;

inline constexpr std::int32_t kCryptAes256Cbc = 1;
inline constexpr std::int32_t kCryptAes128Cbc = 2;

}  // namespace kiv
