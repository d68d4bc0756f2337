#include "cli/prop/logs.h"

#include <utility>

#include "runtime/core/strings.h"

namespace _kiv::_cli::_common::prop {
namespace {

using zelt::_rt::equals_ignore_case;
using zelt::_std::LogLevel;

constexpr char kRollingSource[] = "_kiv::_cli::_common::prop::KivCLIRollingSupportedLogProperty";

constexpr std::pair<std::string_view, LogLevel> kLevelWords[] = {
    {"EMERG", LogLevel::kEmerg}, {"ALERT", LogLevel::kAlert},  {"CRIT", LogLevel::kCrit},
    {"ERR", LogLevel::kError},   {"WARNING", LogLevel::kWarn}, {"DEBUG", LogLevel::kDebug},
};

bool starts_with(Words words, std::string_view keyword) {
    return !words.empty() && equals_ignore_case(words.front(), keyword);
}

}  // namespace

void KivCLIRollingSupportedLogProperty::set_rolling_file_size(std::string_view text, bool allow_zero) {
    const std::int64_t size = parse::amount(text);
    if (size == 0 && !allow_zero)
        throw KivCLIPropertyException(kRollingSource, ConfigError::kBadValue);
    file_size_ = size;
}

bool KivCLIRollingSupportedLogProperty::starts_rolling(Words words) {
    return starts_with(words, "FileSize") || starts_with(words, "DatePattern");
}

Words KivCLIRollingSupportedLogProperty::parse_rolling(Words words) {
    if (starts_with(words, "FileSize") && words.size() >= 3) {
        set_rolling_file_size(words[1], /*allow_zero=*/false);
        set_rolling_file_size_number_of_backups(words[2]);
        date_pattern_.clear();
        rolling_ = Rolling::kFileSize;
        return words.subspan(3);
    }
    if (starts_with(words, "DatePattern") && words.size() >= 2) {
        file_size_ = backups_ = 0;
        set_rolling_date_pattern(words[1]);
        rolling_ = Rolling::kDatePattern;
        return words.subspan(2);
    }
    throw KivCLIPropertyException(kRollingSource, ConfigError::kBadValue);
}

void KivCLIRollingSupportedLogProperty::take_switch_and_rolling(Words words, bool enabled_by_default) {
    enabled_ = words.empty() ? enabled_by_default : parse::boolean(words.front());
    if (words.size() > 1)
        parse_rolling(words.subspan(1));
}

// The words of a configuration line do not come this way, so that a quoted path keeps its blanks.
void KivCLIRollingSupportedLogProperty::take_text(std::string_view text) {
    take_words(split_fields(text, " "));
}

void KivCLIApplicationLogLevelProperty::take_text(std::string_view text) {
    level_ = LogLevel::kInfo;
    level_name_ = "INFO";
    for (const auto& [word, level] : kLevelWords) {
        if (equals_ignore_case(text, word)) {
            level_ = level;
            level_name_ = text;
        }
    }
}

void KivCLIApplicationLogProperty::take_words(Words words) {
    level_.set_text(words.empty() ? std::string() : words.front());
    words = words.subspan(words.empty() ? 0 : 1);
    if (starts_with(words, "yes") || starts_with(words, "no")) {
        set_enabled(words.front());
        words = words.subspan(1);
    }
    if (starts_rolling(words))
        words = parse_rolling(words);
    if (!words.empty())
        set_path(words.front());
}

KivCLITransportStatisticsLoggingProperty KivCLITransportStatisticsLoggingProperty::from_values(std::string name,
                                                                                               bool available,
                                                                                               std::uint32_t amount) {
    KivCLITransportStatisticsLoggingProperty property(std::move(name), /*specified=*/false);
    property.available_ = available;
    property.amount_of_cache_ = amount;
    return property;
}

void KivCLITransportStatisticsLoggingProperty::take_text(std::string_view text) {
    const auto words = split_words(text, " ");
    if (words.empty())
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    set_available(words[0]);
    set_amount_of_cache(words.size() > 1 ? words[1] : "0");
}

}  // namespace _kiv::_cli::_common::prop
