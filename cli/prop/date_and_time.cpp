#include "cli/prop/date_and_time.h"

#include <optional>
#include <string>

#include "cli/prop/property.h"
#include "runtime/core/std/local_time.h"

namespace _kiv::_cli::_common::prop {
namespace {

constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIDateAndTimeProperty";
constexpr auto kNowhere = std::string_view::npos;
constexpr std::size_t kMaxDateLength = 16;
constexpr std::size_t kMaxDateDigits = 8;
constexpr std::size_t kMaxTimeDigits = 2;
constexpr int kYearBase = 1900;
constexpr int kCentury = 100;

void require(bool condition, zelt::_rt::Origin origin = kSource) {
    if (!condition)
        throw zelt::_rt::ZeltIllegalArgumentException(origin);
}

int number_of(std::string_view digits, std::size_t max_digits) {
    require(!digits.empty() && digits.size() <= max_digits && digits.find_first_not_of("0123456789") == kNowhere);
    return std::stoi(std::string(digits));
}

/// Carries overflowing fields into the next ones, and returns the time.
std::time_t normalise(std::tm& moment) {
    moment.tm_isdst = -1;
    return std::mktime(&moment);
}

struct TimeOfDay {
    explicit TimeOfDay(std::string_view text) {
        const std::size_t colon = text.find(':');
        require(colon != kNowhere);
        if (colon > 0)
            hour = number_of(text.substr(0, colon), kMaxTimeDigits);
        if (colon + 1 < text.size())
            minute = number_of(text.substr(colon + 1), kMaxTimeDigits);
        require(hour.value_or(0) < 24 && minute.value_or(0) < 60);
    }

    std::optional<int> hour;
    std::optional<int> minute;
};

std::tm next_date(std::string_view text, std::tm date, std::time_t now) {
    const auto groups = split_fields(text, "-/");
    require(!groups.empty() && groups.size() <= 3 && text.ends_with(groups.back()) && !groups.back().empty());

    date.tm_hour = date.tm_min = date.tm_sec = 0;
    date.tm_mday = number_of(groups.back(), kMaxDateDigits);
    if (groups.size() >= 2)
        date.tm_mon = number_of(groups[groups.size() - 2], kMaxDateDigits) - 1;
    if (groups.size() == 3) {
        const int century = groups[0].size() == 2 ? (date.tm_year + kYearBase) / kCentury * kCentury : 0;
        date.tm_year = century + number_of(groups[0], kMaxDateDigits) - kYearBase;
    }

    const std::tm given = date;
    const bool has_passed = normalise(date) < now;
    require(date.tm_year == given.tm_year && date.tm_mon == given.tm_mon && date.tm_mday == given.tm_mday);
    if (has_passed && groups.size() < 3)
        ++(groups.size() == 1 ? date.tm_mon : date.tm_year);
    return date;
}

std::tm next_time(const TimeOfDay& time, std::tm moment, std::time_t now) {
    moment.tm_sec = 0;
    if (time.hour || time.minute) {
        moment.tm_hour = time.hour.value_or(moment.tm_hour);
        moment.tm_min = time.minute.value_or(0);
    }
    if (normalise(moment) <= now)
        ++(time.hour ? moment.tm_mday : time.minute ? moment.tm_hour : moment.tm_min);
    return moment;
}

std::tm moment_named(std::string_view text, const std::tm& today, std::time_t now) {
    const std::size_t mark = text.find('T');
    if (mark == 0)
        return next_time(TimeOfDay(text.substr(1)), today, now);
    if (mark == kNowhere)
        return text.find(':') < text.find_first_of("-/") ? next_time(TimeOfDay(text), today, now)
                                                         : next_date(text, today, now);

    const TimeOfDay time(text.substr(mark + 1));
    require(mark <= kMaxDateLength && time.hour && time.minute);
    std::tm moment = next_date(text.substr(0, mark), today, now);
    moment.tm_hour = *time.hour;
    moment.tm_min = *time.minute;
    return moment;
}

}  // namespace

std::tm KivCLIDateAndTimeProperty::parse(std::string_view text, std::time_t now) {
    const auto today = zelt_localtime(now);
    require(today.has_value());
    std::tm moment = moment_named(text, *today, now);
    require(normalise(moment) > now);
    return moment;
}

}  // namespace _kiv::_cli::_common::prop
