#pragma once

// The settings of the application log and the statistics files. A text changes only what it names.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/prop/primitives.h"
#include "runtime/core/std/log.h"

namespace _kiv::_cli::_common::prop {

/// A log that may be rotated: `FileSize SIZE BACKUPS` or `DatePattern PATTERN`.
class KivCLIRollingSupportedLogProperty : public KivCLICompositeProperty {
public:
    using KivCLICompositeProperty::KivCLICompositeProperty;

    bool is_enabled() const noexcept { return enabled_; }
    bool is_rolling_in_file_size() const noexcept { return rolling_ == Rolling::kFileSize; }
    bool is_rolling_in_date_pattern() const noexcept { return rolling_ == Rolling::kDatePattern; }
    std::int64_t get_rolling_file_size() const noexcept { return file_size_; }
    std::int32_t get_rolling_file_size_number_of_backups() const noexcept { return backups_; }
    const std::string& get_rolling_date_pattern() const noexcept { return date_pattern_; }

    void set_enabled(std::string_view text) { enabled_ = parse::boolean(text); }
    void set_rolling_file_size(std::string_view text, bool allow_zero);
    void set_rolling_file_size_number_of_backups(std::string_view text) { backups_ = parse::int32(text); }
    void set_rolling_date_pattern(std::string_view text) { date_pattern_ = text; }

    /// Takes a rotation off the front of the words and returns those that are left.
    Words parse_rolling(Words words);

protected:
    static bool starts_rolling(Words words);
    /// `yes|no [ROTATION]`, as both statistics logs have it.
    void take_switch_and_rolling(Words words, bool enabled_by_default);

private:
    enum class Rolling { kNone, kFileSize, kDatePattern };

    void take_text(std::string_view text) final;

    bool enabled_ = false;
    Rolling rolling_ = Rolling::kNone;
    std::int64_t file_size_ = 0;
    std::int32_t backups_ = 0;
    std::string date_pattern_;
};

/// A level word. Every word that is not known, "WARN" and "TRACE" among them, means INFO.
class KivCLIApplicationLogLevelProperty final : public ConcreteProperty<KivCLIApplicationLogLevelProperty> {
public:
    using ConcreteProperty::ConcreteProperty;

    zelt::_std::LogLevel get_level() const noexcept { return level_; }
    const std::string& get_level_name() const noexcept { return level_name_; }
    void set_level(zelt::_std::LogLevel level) noexcept { level_ = level; }
    void set_level_name(std::string_view name) { level_name_ = name; }

private:
    void take_text(std::string_view text) override;

    zelt::_std::LogLevel level_ = zelt::_std::LogLevel::kInfo;
    std::string level_name_ = "INFO";
};

/// `LEVEL [yes|no] [ROTATION] [PATH]`.
class KivCLIApplicationLogProperty final
    : public ConcreteProperty<KivCLIApplicationLogProperty, KivCLIRollingSupportedLogProperty> {
public:
    using ConcreteProperty::ConcreteProperty;
    KivCLIApplicationLogProperty() : path_("kiv.log") {}

    zelt::_std::LogLevel get_level() const noexcept { return level_.get_level(); }
    const std::string& get_level_name() const noexcept { return level_.get_level_name(); }
    const std::string& get_path() const noexcept { return path_; }

    void set_level(zelt::_std::LogLevel level) noexcept { level_.set_level(level); }
    void set_level_name(std::string_view name) { level_.set_level_name(name); }
    void set_path(std::string_view path) { path_ = path; }

private:
    void take_words(Words words) override;

    KivCLIApplicationLogLevelProperty level_;
    std::string path_;
};

class KivCLIApplicationStatLogProperty final
    : public ConcreteProperty<KivCLIApplicationStatLogProperty, KivCLIRollingSupportedLogProperty> {
    using ConcreteProperty::ConcreteProperty;
    void take_words(Words words) override { take_switch_and_rolling(words, /*enabled_by_default=*/true); }
};

class KivCLITransportStatLogProperty final
    : public ConcreteProperty<KivCLITransportStatLogProperty, KivCLIRollingSupportedLogProperty> {
public:
    using ConcreteProperty::ConcreteProperty;

    bool has_amount_of_cache() const noexcept { return amount_of_cache_.has_value(); }
    std::uint32_t get_amount_of_cache() const { return required(amount_of_cache_, kSource); }
    void set_amount_of_cache(std::string_view text) { amount_of_cache_ = parse::uint32(text); }

private:
    static constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLITransportStatLogProperty";

    void take_words(Words words) override { take_switch_and_rolling(words, /*enabled_by_default=*/false); }

    std::optional<std::uint32_t> amount_of_cache_;
};

/// `AVAILABLE [AMOUNT]`.
class KivCLITransportStatisticsLoggingProperty final
    : public ConcreteProperty<KivCLITransportStatisticsLoggingProperty> {
public:
    using ConcreteProperty::ConcreteProperty;
    static KivCLITransportStatisticsLoggingProperty from_values(std::string name, bool available, std::uint32_t amount);

    bool is_available() const { return required(available_, kSource); }
    bool has_amount_of_cache() const noexcept { return amount_of_cache_.has_value(); }
    std::uint32_t get_amount_of_cache() const { return required(amount_of_cache_, kSource); }

    void set_available(std::string_view text) { available_ = parse::boolean(text); }
    void set_amount_of_cache(std::string_view text) { amount_of_cache_ = parse::uint32(text); }

private:
    static constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLITransportStatisticsLoggingProperty";

    void take_text(std::string_view text) override;

    std::optional<bool> available_;
    std::optional<std::uint32_t> amount_of_cache_;
};

}  // namespace _kiv::_cli::_common::prop
