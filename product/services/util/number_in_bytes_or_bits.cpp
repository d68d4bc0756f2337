#include "product/services/util/number_in_bytes_or_bits.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::util {
namespace {

using zelt::_rt::equals_ignore_case;
using zelt::_rt::ZeltIllegalArgumentException;
using Number = KivuNumberInBytesOrBits;

constexpr char kSource[] = "_kiv::util::KivuNumberInBytesOrBits";

constexpr std::string_view kDigits = "0123456789";
/// For the powers 1 to 6.
constexpr std::string_view kPrefixes = "KMGTPE";
constexpr int kExaPower = 6;

constexpr std::size_t kMaxDigits = 12;
constexpr std::uint64_t kMaxExaCount = 8;
constexpr std::uint64_t kMaxClampedExabits = 10;

std::string_view take_digits(std::string_view& text) noexcept {
    const std::string_view digits = text.substr(0, text.find_first_not_of(kDigits));
    text.remove_prefix(digits.size());
    return digits;
}

/// Takes `prefix` off the text, in whatever case, and tells whether it was there.
bool take(std::string_view& text, std::string_view prefix) noexcept {
    if (!zelt::_rt::starts_with_ignore_case(text, prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

/// The power of the unit letter that the text begins with; 0 for none.
int take_power(std::string_view& text, int highest) noexcept {
    for (int power = 1; power <= highest; ++power) {
        if (take(text, kPrefixes.substr(power - 1, 1)))
            return power;
    }
    return 0;
}

/// Nothing when the product does not fit.
template <class Integer>
std::optional<Integer> scale(Integer number, int base, int power) noexcept {
    for (; power > 0; --power) {
        if (__builtin_mul_overflow(number, base, &number))
            return std::nullopt;
    }
    return number;
}

struct RsyncSize {
    std::int64_t whole = 0;
    std::optional<float> fractional;  ///< The number, when it has a decimal point.
    int power = 0;
    bool binary = false;  ///< "iB"
    bool bytes = false;   ///< "B" or "iB"
    std::int64_t offset = 0;
};

RsyncSize read_rsync_size(std::string_view text) {
    RsyncSize size;
    const char* const start = text.data();
    take_digits(text);
    std::from_chars_result parsed{};
    if (take(text, ".")) {
        take_digits(text);
        parsed = std::from_chars(start, text.data(), size.fractional.emplace());
    } else {
        parsed = std::from_chars(start, text.data(), size.whole);
    }

    size.power = take_power(text, kExaPower - 1);
    size.binary = size.power != 0 && take(text, "iB");
    size.bytes = size.binary || take(text, "B");
    size.offset = take(text, "+1") ? 1 : take(text, "-1") ? -1 : 0;
    if (parsed.ec == std::errc::result_out_of_range || (size.offset == 0 && !text.empty()))
        throw ZeltIllegalArgumentException(kSource);
    return size;
}

std::optional<std::int64_t> scale(const RsyncSize& size, int base, int power) noexcept {
    if (!size.fractional)
        return scale(size.whole, base, power);
    const auto factor = scale<std::int64_t>(1, base, power);
    if (!factor)
        return std::nullopt;
    const double product = *size.fractional * static_cast<double>(*factor);
    if (product >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(product);
}

/// Unlike `format_text`, this follows the process's locale: the text is for people.
template <class Value>
std::optional<std::string> print(const char* plain, const char* grouped, Value value, Number::Style style) {
    char text[128];
    const int length = std::snprintf(text, sizeof text, style == Number::Style::kPlain ? plain : grouped, value);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text)
        return std::nullopt;
    return style == Number::Style::kShort ? Number::shorten_grouped_number(text) : text;
}

}  // namespace

std::uint64_t KivuNumberInBytesOrBits::parse_number(std::string_view text, Excess excess) noexcept {
    const std::string_view digits = take_digits(text);
    const int power = take_power(text, kExaPower);
    const bool bits = equals_ignore_case(text, "bit");
    if (digits.size() > kMaxDigits || !(bits || text.empty() || equals_ignore_case(text, "B")))
        return 0;

    std::uint64_t number = 0;
    std::from_chars(digits.begin(), digits.end(), number);
    if (power == kExaPower && number > kMaxExaCount) {
        if (excess == Excess::kRefuse)
            return 0;
        number = std::min(number, bits ? kMaxClampedExabits : kMaxExaCount);
    }
    return bits ? scale(number, 1000, power).value_or(0) / 8 : scale(number, 1024, power).value_or(0);
}

std::int64_t KivuNumberInBytesOrBits::parse_number_in_rsync_format(std::string_view text, int default_power) {
    if (text.empty())
        return 0;
    const RsyncSize size = read_rsync_size(text);
    const int base = size.bytes && !size.binary ? 1000 : 1024;
    const int power = size.power == 0 && !size.bytes ? default_power : size.power;

    std::int64_t result = 0;
    const auto scaled = scale(size, base, power);
    if (!scaled || __builtin_add_overflow(*scaled, size.offset, &result))
        throw ZeltIllegalArgumentException(kSource);
    zelt_log_debug(kSource,
                   "parse_number_in_rsync_format %" PRId64 ", number[%" PRId64
                   ", %f], base=%d, multi_times=%d(def %d), offset=%" PRId64 ", found[u=%d, 1024b=%d, b=%d, moff=%d]",
                   result, size.whole, size.fractional.value_or(0), base, power, default_power, size.offset,
                   size.power != 0, size.binary, size.bytes, size.offset != 0);
    if (result < 0)
        throw ZeltIllegalArgumentException(kSource);
    return result;
}

std::optional<std::string> KivuNumberInBytesOrBits::format_number(std::int64_t value, Style style) {
    return print("%" PRId64, "%'" PRId64, value, style);
}

std::optional<std::string> KivuNumberInBytesOrBits::format_unsigned_number(std::uint64_t value, Style style) {
    return print("%" PRIu64, "%'" PRIu64, value, style);
}

std::optional<std::string> KivuNumberInBytesOrBits::format_float_number(float value, Style style) {
    constexpr std::size_t kDroppedDecimals = 4;  // Of the six that "%f" prints.
    auto text = print("%f", "%'f", static_cast<double>(value), style);
    if (text && style != Style::kShort && std::isfinite(value))
        text->resize(text->size() - kDroppedDecimals);
    return text;
}

std::optional<std::string> KivuNumberInBytesOrBits::shorten_grouped_number(std::string_view text) {
    const auto power = static_cast<int>(std::ranges::count(text, ','));
    if (power == 0)
        return std::string(text.substr(0, text.find('.')));

    const std::size_t comma = text.find(',');
    std::string_view rest = text.substr(comma + 1);
    const std::string_view decimals = take_digits(rest).substr(0, 2);
    if (power > kExaPower || decimals.empty())
        return std::nullopt;
    return std::string(text.substr(0, comma)) + '.' + std::string(decimals) + kPrefixes[power - 1];
}

}  // namespace _kiv::util
