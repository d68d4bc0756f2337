#pragma once

// Hashes that find accidents, not attacks. Names match in whatever case, and `get_instance` throws
// `ZeltNoSuchAlgorithmException` for an unknown one. `digest` throws `ZeltInsufficientBufferException` for a short
// buffer.

#include <cstdint>
#include <memory>
#include <string_view>

#include "crypto/hash/named_hash.h"

namespace zelt::util::hash {

/// "MM-32", "XXH-3", "XXH-128", "XXH-64" or "XXH-32". `digest` leaves the message open. The value of "MM-32" depends
/// on how the input is split into updates.
class ZeltNonCryptographicHash final : public security::_hash::NamedHash {
public:
    static std::unique_ptr<ZeltNonCryptographicHash> get_instance(std::string_view algorithm);
    static bool is_supported(std::string_view algorithm) noexcept;

    using NamedHash::NamedHash;

    std::size_t digest(MutableByteView output) override;
};

/// "CRC32" or "Adler32". `digest` and `get_value` start a new message.
class ZeltChecksum final : public security::_hash::NamedHash {
public:
    static std::unique_ptr<ZeltChecksum> get_instance(std::string_view algorithm);
    static bool is_supported(std::string_view algorithm) noexcept;
    static bool is_adler32(std::string_view algorithm) noexcept;

    using NamedHash::NamedHash;

    std::size_t digest(MutableByteView output) override;
    std::uint32_t get_value();
};

}  // namespace zelt::util::hash
