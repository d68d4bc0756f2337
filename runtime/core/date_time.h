#pragma once

#include <ctime>
#include <string>

namespace zelt::_rt {

/// Local times as "2026/01/31 09:05:00".
class ZeltDateTime {
public:
    /// Throws `ZeltIllegalArgumentException` for a field out of range. A leap second is written as 59.
    static std::string format_tm(const std::tm& time, char separator = ' ', bool pad = true);
    static std::string format_local_time(std::time_t time, char separator = ' ', bool pad = true);
    static std::string format_now(char separator = ' ', bool pad = true);
};

}  // namespace zelt::_rt
