#pragma once

#include <cstdint>

namespace _kiv::proto::version {

/// The major number in the upper five bits, the minor in the lower three. Versions compare as bytes.
using Version = std::uint8_t;
/// The lowest version in the low byte, the highest in the high byte.
using VersionRange = std::uint16_t;

class KivpProtocolVersion {
public:
    static constexpr std::uint8_t major_of(Version version) noexcept { return version >> 3; }
    static constexpr std::uint8_t minor_of(Version version) noexcept { return version & 7; }
    static constexpr Version make(unsigned major, unsigned minor) noexcept {
        return static_cast<Version>(major << 3 | (minor & 7));
    }
    static constexpr Version with_minor(unsigned minor, Version version) noexcept {
        return make(major_of(version), minor);
    }
    static constexpr Version of_major(unsigned major) noexcept { return make(major, 0); }

    static constexpr VersionRange range(Version low, Version high) noexcept {
        return static_cast<VersionRange>(high << 8 | low);
    }
    static constexpr VersionRange single(Version version) noexcept { return range(version, version); }
    static constexpr Version low_of(VersionRange range) noexcept { return static_cast<Version>(range); }
    static constexpr Version high_of(VersionRange range) noexcept { return static_cast<Version>(range >> 8); }
    static constexpr bool is_single(VersionRange range) noexcept { return low_of(range) == high_of(range); }
};

/// The version that this build speaks.
inline constexpr Version kCurrentVersion = KivpProtocolVersion::make(2, 2);

/// Knows which versions one side supports; the two sides' managers are in protocol/base. Stateless. Both operations
/// throw `KivpIncompatibleProtocolVersionException` for any other version.
class KivpProtocolVersionManager {
public:
    virtual ~KivpProtocolVersionManager() = default;

    /// The versions to use with a peer that offers this one.
    virtual VersionRange negotiate(Version offered) const = 0;
    /// Checks the version that the peer chose.
    virtual bool validate(Version chosen) const = 0;
};

}  // namespace _kiv::proto::version
