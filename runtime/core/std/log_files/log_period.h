#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace zelt::_std {

/// The stretch of local time that one dated log file covers.
struct LogPeriod {
    enum class Kind : std::int32_t { kNone, kMonth, kDay, kHour, kMinute };

    /// `kNone` for an unknown pattern.
    static Kind kind_of(std::string_view pattern) noexcept;
    static std::optional<LogPeriod> around(std::time_t time, Kind kind) noexcept;

    /// What follows the log's path and a dot in the name of this period's archive.
    std::string suffix() const;

    Kind kind = Kind::kNone;
    std::tm start{};  ///< Some moment inside the period.
    std::time_t next_boundary = 0;
};

}  // namespace zelt::_std
