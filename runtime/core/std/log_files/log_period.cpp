/*
 * Works out which stretch of local time a moment falls in and when the next one begins, for logs
 * split by date. `kind_of` turns a pattern into a kind, `around` computes the period with it, and
 * `suffix` names that period from `start`.
 */
#include "runtime/core/std/log_files/log_period.h"

#include <array>

#include "runtime/core/std/local_time.h"
#include "runtime/core/strings.h"

namespace zelt::_std {
namespace {

// The index is the value of `LogPeriod::Kind` and the length is where `suffix` cuts, so a new
// pattern needs its kind at the same place.
constexpr std::array<std::string_view, 5> kPatterns = {"", "yyyy-MM", "yyyy-MM-dd", "yyyy-MM-dd-HH",
                                                       "yyyy-MM-dd-HH-mm"};
constexpr std::time_t kMinute = 60;
constexpr std::time_t kHour = 60 * kMinute;

// A day may have 23 or 25 hours, so the calendar counts days and months, not a number of seconds.
std::time_t midnight_of(int year, int month, int day) {
    std::tm midnight{};
    midnight.tm_year = year;
    midnight.tm_mon = month;
    midnight.tm_mday = day;
    midnight.tm_isdst = -1;
    return zelt_mktime(midnight);
}

}  // namespace

LogPeriod::Kind LogPeriod::kind_of(std::string_view pattern) noexcept {
    for (std::size_t i = 0; i < kPatterns.size(); ++i) {
        if (_rt::equals_ignore_case(pattern, kPatterns[i]))
            return static_cast<Kind>(i);
    }
    return Kind::kNone;
}

std::optional<LogPeriod> LogPeriod::around(std::time_t time, Kind kind) noexcept {
    const auto local = zelt_localtime(time);
    if (!local)
        return std::nullopt;
    switch (kind) {
    // In December the month becomes 12, which `zelt_mktime` has to carry into January of the next
    // year.
    case Kind::kMonth: return LogPeriod{kind, *local, midnight_of(local->tm_year, local->tm_mon + 1, 1)};
    case Kind::kDay: return LogPeriod{kind, *local, midnight_of(local->tm_year, local->tm_mon, local->tm_mday + 1)};
    // At 14:07:30 this is time - 30 - 420 + 3600, which is 15:00:00.
    case Kind::kHour: return LogPeriod{kind, *local, time - local->tm_sec - local->tm_min * kMinute + kHour};
    case Kind::kMinute: return LogPeriod{kind, *local, time - local->tm_sec + kMinute};
    case Kind::kNone: break;
    }
    return std::nullopt;
}

std::string LogPeriod::suffix() const {
    // For a day the first 10 characters stay: "2024-03-05" of "2024-03-05-14-07".
    return _rt::format_text("%04d-%02d-%02d-%02d-%02d", start.tm_year + 1900, start.tm_mon + 1, start.tm_mday,
                            start.tm_hour, start.tm_min)
        .substr(0, kPatterns[static_cast<std::size_t>(kind)].size());
}

}  // namespace zelt::_std
