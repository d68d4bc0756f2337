#pragma once

#include <cstdint>
#include <limits>

#include "runtime/core/bytes.h"
#include "runtime/core/exception.h"

namespace _kiv::proto {

/// A name in the session's code page, as a message carries it: not terminated, and counted in 16 bits.
class KivpString {
public:
    KivpString() = default;
    explicit KivpString(zelt::ByteView bytes) { set(bytes); }

    /// More bytes than can be counted throw `ZeltIllegalArgumentException`: a name cut short would be another name.
    void set(zelt::ByteView bytes) {
        if (bytes.size() > std::numeric_limits<std::uint16_t>::max())
            throw zelt::_rt::ZeltIllegalArgumentException("_kiv::proto::KivpString");
        bytes_ = zelt::copy_of(bytes);
    }
    void clear() noexcept { bytes_.clear(); }

    zelt::ByteView get_data() const noexcept { return bytes_; }
    std::uint16_t get_size() const noexcept { return static_cast<std::uint16_t>(bytes_.size()); }

    bool operator==(const KivpString&) const = default;

private:
    zelt::Bytes bytes_;
};

}  // namespace _kiv::proto
