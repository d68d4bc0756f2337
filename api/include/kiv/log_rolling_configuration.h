#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv {

/// How a log file is rotated: by size, by a date pattern in its name or, by default, not at all.
class KivLogRollingConfiguration {
public:
    KivLogRollingConfiguration() = default;
    /// Starts a new file at `size` bytes, and keeps `count` old ones.
    KivLogRollingConfiguration(std::int64_t size, std::int32_t count) : by_size_(true), size_(size), count_(count) {}
    /// `pattern` is "yyyy-MM", "yyyy-MM-dd", "yyyy-MM-dd-HH" or "yyyy-MM-dd-HH-mm".
    explicit KivLogRollingConfiguration(std::string pattern) : by_pattern_(true), pattern_(std::move(pattern)) {}

    static std::unique_ptr<KivLogRollingConfiguration> create_by_size(std::int64_t size, std::int32_t count);
    static std::unique_ptr<KivLogRollingConfiguration> create_by_pattern(std::string pattern);

    /// No rotation; the pattern stays.
    void clear() noexcept { _prop::set_to_zero(by_size_, by_pattern_, size_, count_); }

    KIV_READING(bool, is_by_size, by_size_);
    KIV_READING(bool, is_by_pattern, by_pattern_);
    KIV_READING(std::int64_t, get_size, size_);
    KIV_READING(std::int32_t, get_count, count_);
    KIV_READING(std::string, get_pattern, pattern_);
};

}  // namespace kiv

#include "kiv/detail/field_macros_end.h"
