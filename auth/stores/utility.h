#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "runtime/core/bytes.h"

namespace zelt::security::cert {
class ZeltCertificate;
}

namespace _kiv::security {

/// The small operations that tokens, key managers, filters and the session share. Any thread may call them.
class KivsUtility {
public:
    /// Byte ranges that are digested as if they were one.
    using Ranges = std::initializer_list<zelt::ByteView>;

    /// From the operating system. A size that is no multiple of 4 throws `ZeltIllegalArgumentException`.
    static void generate_random_bytes(zelt::MutableByteView buffer);

    /// Returns the digest's length. An unknown algorithm throws `ZeltRuntimeException`, a short `output`
    /// `ZeltInsufficientBufferException`.
    static std::size_t digest(std::string_view algorithm, Ranges ranges, zelt::MutableByteView output);
    static zelt::Bytes digest(std::string_view algorithm, Ranges ranges);

    // Both compare in constant time.
    static bool verify_digest(std::string_view algorithm, Ranges ranges, zelt::ByteView expected);
    static bool is_equal(zelt::ByteView left, zelt::ByteView right);

    static bool is_ca_certificate(const zelt::security::cert::ZeltCertificate& certificate);
    /// Compares issuer and subject; the signature is not looked at.
    static bool is_self_signed(const zelt::security::cert::ZeltCertificate& certificate);
};

}  // namespace _kiv::security
