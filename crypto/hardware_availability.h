#pragma once

#include <array>
#include <cstddef>

namespace zelt::crypto {

/// The processor, and whether the ciphers use its AES instructions.
class ZeltCipherHardwareAvailability {
public:
    struct Flags {
        bool intel;
        bool arm;
        bool aes_ni;
        bool arm_aes;
    };

    ZeltCipherHardwareAvailability() = default;
    explicit ZeltCipherHardwareAvailability(Flags flags) : flags_(flags) {}

    bool is_intel() const noexcept { return flags_.intel; }
    bool is_arm() const noexcept { return flags_.arm; }
    bool has_aes_ni() const noexcept { return flags_.aes_ni; }
    bool has_arm_aes() const noexcept { return flags_.arm_aes; }
    void clear() noexcept { flags_ = {}; }

private:
    Flags flags_{};
};

}  // namespace zelt::crypto

namespace zelt::security {

/// Processor support for digests. No flag has a meaning yet, and none is ever set.
class ZeltMessageDigestHardwareAvailability {
public:
    using Flags = std::array<bool, 5>;

    ZeltMessageDigestHardwareAvailability() = default;
    explicit ZeltMessageDigestHardwareAvailability(Flags flags) : flags_(flags) {}

    bool get_flag(std::size_t index) const { return flags_.at(index); }
    void clear() noexcept { flags_ = {}; }

private:
    Flags flags_{};
};

}  // namespace zelt::security
