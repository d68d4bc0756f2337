#pragma once

#include <cstdint>

namespace _kiv::transport {

inline constexpr std::int64_t kUnlimitedBandwidth = -1;

/// How fast one connection may go, in bits per second. A limit of 0 lets nothing through.
struct BandwidthSettings {
    std::int64_t send_limit = kUnlimitedBandwidth;
    std::int64_t recv_limit = kUnlimitedBandwidth;
    bool load_manager = false;        ///< Also draw on the total that all connections share.
    bool bandwidth_disabled = false;  ///< Ask for no allowance at all.

    bool operator==(const BandwidthSettings&) const = default;
};

}  // namespace _kiv::transport
