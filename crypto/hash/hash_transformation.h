#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/hardware_availability.h"
#include "runtime/core/bytes.h"

namespace zelt::security::_hash {

class ZeltHashTransformationHardwareAvailability : public ZeltMessageDigestHardwareAvailability {
public:
    using ZeltMessageDigestHardwareAvailability::ZeltMessageDigestHardwareAvailability;
};

/// The engine behind every digest, checksum and hash. One thread at a time.
class ZeltHashTransformation {
public:
    static constexpr std::size_t kMaxDigestSize = 64;

    static ZeltHashTransformationHardwareAvailability get_hardware_availability() noexcept { return {}; }

    ZeltHashTransformation(const ZeltHashTransformation&) = delete;
    ZeltHashTransformation& operator=(const ZeltHashTransformation&) = delete;
    virtual ~ZeltHashTransformation() = default;

    std::size_t get_digest_size() const noexcept { return digest_size_; }
    virtual void reset() = 0;
    virtual void update(ByteView input) = 0;
    /// Returns the bytes written. A short buffer throws `ZeltDigestException` and changes nothing. The library's
    /// engines then start a new message; MurmurHash3 and xxHash go on with the same one.
    std::size_t digest(MutableByteView output);

protected:
    static constexpr char kSource[] = "zelt::security::_hash::ZeltHashTransformation";

    explicit ZeltHashTransformation(std::size_t digest_size) : digest_size_(digest_size) {}

private:
    virtual void write_digest(std::uint8_t* output) = 0;

    std::size_t digest_size_;
};

}  // namespace zelt::security::_hash
