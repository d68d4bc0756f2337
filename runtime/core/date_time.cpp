#include "runtime/core/date_time.h"

#include <algorithm>

#include "runtime/core/exception.h"
#include "runtime/core/std/local_time.h"
#include "runtime/core/strings.h"

namespace zelt::_rt {
namespace {

constexpr char kSource[] = "zelt::_rt::ZeltDateTime";
constexpr int kLeapSecond = 60;

}  // namespace

std::string ZeltDateTime::format_tm(const std::tm& time, char separator, bool pad) {
    const auto field = [pad](int value, int least, int most) {
        if (value < least || value > most)
            throw ZeltIllegalArgumentException(kSource);
        return format_text("%0*d", pad ? 2 : 1, std::min(value, kLeapSecond - 1));
    };
    return std::to_string(time.tm_year + 1900) + '/' + field(time.tm_mon + 1, 1, 12) + '/' +
           field(time.tm_mday, 1, 31) + separator + field(time.tm_hour, 0, 23) + ':' + field(time.tm_min, 0, 59) + ':' +
           field(time.tm_sec, 0, kLeapSecond);
}

std::string ZeltDateTime::format_local_time(std::time_t time, char separator, bool pad) {
    const auto local = zelt_localtime(time);
    if (!local)
        throw ZeltStdException(kSource, ErrorCode{});
    return format_tm(*local, separator, pad);
}

std::string ZeltDateTime::format_now(char separator, bool pad) {
    return format_local_time(std::time(nullptr), separator, pad);
}

}  // namespace zelt::_rt
