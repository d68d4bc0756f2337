#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace _kiv::util {

/// Sizes and rates as people write them.
class KivuNumberInBytesOrBits {
public:
    /// What becomes of a count of exabytes or exabits that is too large.
    enum class Excess { kRefuse, kClamp };
    /// 1234567, 1,234,567 and 1.23M. Grouping is the process locale's.
    enum class Style { kPlain, kGrouped, kShort };

    /// The bytes in "64K" or "10MB" (powers of 1024) or in "100Mbit" (powers of 1000); 0 for any other text.
    static std::uint64_t parse_number(std::string_view text, Excess excess = Excess::kRefuse) noexcept;

    /// The size syntax of rsync: "1.5M", "2KiB", "4KB-1". A number without a unit is in 1024 to the `default_power`.
    /// Throws `ZeltIllegalArgumentException` for bad syntax and for a result that is negative or too large.
    static std::int64_t parse_number_in_rsync_format(std::string_view text, int default_power);

    // Nothing when the number has no short form.
    static std::optional<std::string> format_number(std::int64_t value, Style style);
    static std::optional<std::string> format_unsigned_number(std::uint64_t value, Style style);
    /// Cut, not rounded, after two decimals.
    static std::optional<std::string> format_float_number(float value, Style style);
    static std::optional<std::string> shorten_grouped_number(std::string_view text);
};

}  // namespace _kiv::util
