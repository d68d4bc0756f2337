#pragma once

#include "protocol/codec/accessors.h"
#include "protocol/codec/stream.h"

namespace _kiv::proto::msg::_struct::header {

/// The four bytes that open every message: magic, version, a reserved byte and flags.
class KivpStructProtocolHeader : public FlagByte {
public:
    /// 2.2: the major number is in the upper five bits, the minor in the lower three.
    static constexpr std::uint8_t kCurrentVersion = 0x12;
    /// Flag: the session made this message, not an operation.
    static constexpr std::uint8_t kSessionLevel = 0x80;

    static constexpr std::uint8_t get_magic() noexcept { return 0x13; }
    static constexpr std::size_t get_size() noexcept { return 4; }

    KIV_FIELD(std::uint8_t, get_version, set_version, version_);
    std::uint8_t get_version_major() const noexcept { return version_ >> kMinorBits; }
    std::uint8_t get_version_minor() const noexcept { return version_ & kMinorMask; }
    void set_version_major(std::uint8_t major) noexcept {
        version_ = static_cast<std::uint8_t>(major << kMinorBits | get_version_minor());
    }
    void set_version_minor(std::uint8_t minor) noexcept {
        version_ = static_cast<std::uint8_t>((version_ & ~kMinorMask) | (minor & kMinorMask));
    }
    void copy_version_to(KivpStructProtocolHeader& other) const noexcept { other.version_ = version_; }

    void write(IOFilter& filter) const;
    /// Returns 4, or 0 when the stream ended cleanly between two messages.
    std::size_t read(IOFilter& filter);

private:
    static constexpr int kMinorBits = 3;
    static constexpr std::uint8_t kMinorMask = 0x07;

    std::uint8_t version_ = kCurrentVersion;
};

}  // namespace _kiv::proto::msg::_struct::header
