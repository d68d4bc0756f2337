/*
 * Finds a congestion mode by name or by flag in one constant table and returns a reference to its
 * row, or to a neutral fallback row, from which the two converters each read a single field.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engines/xarn/src/xarn_api.h"
#include "runtime/core/strings.h"

namespace _kiv::transport {

/// One of Xarn's congestion modes, as the user, the engine, a negotiation and the connection text each name it.
struct XarnCongestion {
    const char* name;
    // Empty for `TARGET` as well as for the fallback row, so an empty mode alone does not show
    // that a lookup failed.
    std::optional<xarn::CongestionMode> mode;
    std::uint16_t flag;
    char letter;
};

inline constexpr XarnCongestion kNoXarnCongestion{"", std::nullopt, 0, 'N'};
inline constexpr std::array<XarnCongestion, 5> kXarnCongestions{{
    {"MODEST", xarn::CongestionMode::kModest, 8, 'M'},
    {"FAIR", xarn::CongestionMode::kFair, 1, 'F'},
    {"FAIR_FAST_START", xarn::CongestionMode::kFairFastStart, 2, 'S'},
    {"AGGRESSIVE", xarn::CongestionMode::kAggressive, 4, 'A'},
    {"TARGET", std::nullopt, 16, 'T'},
}};

// Both give `kNoXarnCongestion` for what is not in the table.

inline const XarnCongestion& xarn_congestion_named(std::string_view name) {
    // Case is ignored, so `fair` finds the row with flag 1.
    const auto found = std::ranges::find_if(
        kXarnCongestions, [name](const auto& row) { return zelt::_rt::equals_ignore_case(row.name, name); });
    return found != kXarnCongestions.end() ? *found : kNoXarnCongestion;
}

constexpr const XarnCongestion& xarn_congestion_flagged(std::int32_t flag) noexcept {
    // The whole value must match, not single bits: 3 is neither `FAIR` (1) nor `FAIR_FAST_START`
    // (2) and gives the fallback row.
    const auto found = std::ranges::find(kXarnCongestions, flag, &XarnCongestion::flag);
    return found != kXarnCongestions.end() ? *found : kNoXarnCongestion;
}

constexpr const char* congestion_name_of(std::int32_t flag) noexcept {
    return xarn_congestion_flagged(flag).name;
}

// An unknown name gives 0, which no row of the table uses.
inline std::uint16_t congestion_flag_of(std::string_view name) {
    return xarn_congestion_named(name).flag;
}

}  // namespace _kiv::transport
