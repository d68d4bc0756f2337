/*
 * Converts between `time_t` and local calendar time, and orders two such times by the moment they
 * name, not field by field.
 */
#pragma once

#include <compare>
#include <ctime>
#include <optional>

/// Nothing, with `errno`, for a time that has no local form.
inline std::optional<std::tm> zelt_localtime(std::time_t time) noexcept {
    std::tm local{};
    return localtime_r(&time, &local) ? std::optional(local) : std::nullopt;
}

inline std::optional<std::tm> zelt_localtime_now() noexcept {
    return zelt_localtime(std::time(nullptr));
}

// Takes a copy, because `mktime` normalises the fields of its argument.
inline std::time_t zelt_mktime(std::tm local) noexcept {
    return std::mktime(&local);
}

inline std::strong_ordering zelt_compare_tm(const std::tm& left, const std::tm& right) noexcept {
    return zelt_mktime(left) <=> zelt_mktime(right);
}
