#pragma once

#include <optional>

#include "engines/xarn/src/protocol/packet.h"
#include "engines/xarn/src/protocol/round_trip.h"

namespace xarn {

/// Finds the largest segment that a path carries, by padded probes (after RFC 8899). It needs no ICMP, and a probe that
/// is lost holds no data back.
class SegmentSizeSearch {
public:
    std::uint32_t size() const noexcept { return size_; }

    /// Searches up to `ceiling`, which is tried first.
    void search(std::uint32_t ceiling) noexcept;
    /// Uses `size` without a probe, until there is reason to doubt it.
    void assume(std::uint32_t size) noexcept;
    /// Segments keep getting lost: checks that the path still carries the present size.
    void doubt() noexcept;

    /// The size of the probe to send now, if one is due.
    std::optional<std::uint32_t> next_probe(Time now, const RoundTrip& round_trip) noexcept;
    void on_probe_ack(std::uint32_t size, Time now) noexcept;
    Time deadline() const noexcept { return deadline_; }

private:
    void try_size(std::uint32_t size) noexcept;
    void halve(Time now) noexcept;

    std::uint32_t size_ = kBaseSegmentSize;
    std::uint32_t ceiling_ = kBaseSegmentSize;
    std::uint32_t too_large_ = 0;  ///< The smallest size that has failed in this search.
    std::uint32_t candidate_ = 0;  ///< 0 between searches.
    unsigned attempts_ = 0;
    Time deadline_ = kNever;
};

}  // namespace xarn
