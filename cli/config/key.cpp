#include "cli/config/key.h"

#include <cinttypes>
#include <cstdio>

#include "cli/utility.h"
#include "crypto/cipher.h"
#include "product/services/util/number_in_bytes_or_bits.h"
#include "runtime/core/strings.h"

namespace _kiv::_cli::_common::prop {
namespace {

using zelt::_rt::equals_ignore_case;
using zelt::_rt::format_text;

constexpr std::int64_t kDefaultCompressLevel = -1;
constexpr std::int64_t kBestCompressLevel = 9;
constexpr std::int64_t kProtocolVersion = 2;
constexpr std::uint64_t kBitsPerByte = 8;

/// The number that `text` means under `rule`; nothing when the rule refuses it.
std::optional<std::string> number_under(Rule rule, std::string_view text) {
    const std::int64_t number = parse::int64(text);
    const std::uint64_t amount = util::KivuNumberInBytesOrBits::parse_number(text);
    const auto provided = [](bool accepted, auto value) {
        return accepted ? std::optional(std::to_string(value)) : std::nullopt;
    };
    switch (rule) {
    case Rule::kAmount: return provided(amount != 0, amount);
    case Rule::kAmountOrZero: return std::to_string(amount);
    case Rule::kUnsigned: return provided(number <= UINT32_MAX, static_cast<std::uint32_t>(number));
    case Rule::kLevel: return provided(number >= kDefaultCompressLevel && number <= kBestCompressLevel, number);
    case Rule::kVersion: return provided(number == kProtocolVersion, number);
    case Rule::kAny:
    case Rule::kKeyPath:
    case Rule::kNotAccepted: break;
    }
    return std::nullopt;
}

std::string cipher_hardware_note() {
    const auto hardware = zelt::crypto::ZeltCipher::get_hardware_availability();
    if (hardware.is_intel())
        return format_text(" [Intel:AES-NI=%s]", hardware.has_aes_ni() ? "yes" : "no");
    return hardware.is_arm() ? format_text(" [ARM:AES=%s]", hardware.has_arm_aes() ? "yes" : "no") : "";
}

}  // namespace

bool ConfigurationKey::accepts(std::string_view key) const noexcept {
    return row_.rule != Rule::kNotAccepted &&
           (equals_ignore_case(key, row_.name) || (row_.alias && equals_ignore_case(key, row_.alias)));
}

void ConfigurationKey::set(Words values) {
    // The wrong number of values is the property's to refuse.
    if (row_.rule == Rule::kAny || values.size() != 1)
        return store(values);
    if (row_.rule == Rule::kKeyPath) {
        // The login would refuse any other path, after the connection has been made.
        const std::string_view path = values.front();
        if (!path.starts_with('/') && !path.starts_with('~') && !path.starts_with("%d"))
            throw KivCLIPropertyException(kSource, ConfigError::kBadValue);
        return store(values);
    }
    const auto number = number_under(row_.rule, values.front());
    if (!number)
        throw KivCLIPropertyException(kSource, ConfigError::kBadValue);
    store({&*number, 1});
}

void ConfigurationKey::print(int level) const {
    const std::optional<std::string> value = text();
    if (row_.print_level == KeyRow::kNeverPrinted || level < row_.print_level ||
        (row_.form == Form::kOnlyIfChanged && value == row_.initial))
        return;
    const std::string shown = value ? in_form(*value) : row_.default_path ? "- [" + default_path() + "]" : "-";
    std::printf(" %-32s :%s%s\n", row_.printed_as ? row_.printed_as : row_.name, shown.empty() ? "" : " ",
                shown.c_str());
}

std::string ConfigurationKey::in_form(const std::string& value) const {
    switch (row_.form) {
    case Form::kFileSize: return parse::uint64(value) >= INT64_MAX ? "unlimited" : value;
    case Form::kRate: return std::to_string(parse::uint64(value) * kBitsPerByte);
    case Form::kWithCipherHardware: return value + cipher_hardware_note();
    case Form::kPlain:
    case Form::kOnlyIfChanged: break;
    }
    return value;
}

std::string ConfigurationKey::default_path() const {
    return row_.default_path ? KivCLIUtility::prefixed_path(row_.default_path) : "";
}

std::string ConfigurationKey::text_of(const KivCLIApplicationLogProperty& log) {
    const KivCLIRollingSupportedLogProperty& rolling = log;
    return log.get_level_name() + ' ' + text_of(rolling) + ' ' + log.get_path();
}

std::string ConfigurationKey::text_of(const KivCLIRollingSupportedLogProperty& log) {
    return format_text("%s Rotation[size=%s:%" PRId64 ":%d, pattern=%s:%s]", text_of(log.is_enabled()).c_str(),
                       text_of(log.is_rolling_in_file_size()).c_str(), log.get_rolling_file_size(),
                       log.get_rolling_file_size_number_of_backups(), text_of(log.is_rolling_in_date_pattern()).c_str(),
                       log.get_rolling_date_pattern().c_str());
}

std::string ConfigurationKey::text_of(const WordList& list) {
    std::string text;
    for (const std::string& word : list.words())
        text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace _kiv::_cli::_common::prop
