#pragma once

#include <memory>
#include <string_view>

#include "crypto/hash/named_hash.h"
#include "runtime/core/secret.h"

namespace zelt::security {

/// A cryptographic hash. `digest` starts a new message; with a short buffer it throws `ZeltDigestException`.
class ZeltMessageDigest final : public _hash::NamedHash {
public:
    /// By a name such as "SHA-256", in whatever case; an unknown one throws `ZeltNoSuchAlgorithmException`.
    static std::unique_ptr<ZeltMessageDigest> get_instance(std::string_view algorithm);
    static bool is_supported(std::string_view algorithm) noexcept;
    static bool is_equal(ByteView left, ByteView right) noexcept { return equal_in_constant_time(left, right); }
    static ZeltMessageDigestHardwareAvailability get_hardware_availability() noexcept {
        return _hash::ZeltHashTransformation::get_hardware_availability();
    }

    using NamedHash::NamedHash;

    std::size_t get_digest_length() const noexcept { return get_digest_size(); }
};

}  // namespace zelt::security
