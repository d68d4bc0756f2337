#include "cli/prop/property.h"

#include "runtime/core/strings.h"

namespace _kiv::_cli::_common::prop {
namespace {

constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIProperty";

}  // namespace

void KivCLIProperty::take_words(Words words) {
    if (words.size() != 1)
        throw KivCLIPropertyException(kSource, ConfigError::kValueCount);
    take_text(words.front());
}

std::vector<std::string> split_fields(std::string_view text, std::string_view separators) {
    std::vector<std::string> fields;
    for (std::string_view field; zelt::_rt::zelt_strsep_any(text, separators, field);)
        fields.emplace_back(field);
    return fields;
}

std::vector<std::string> split_words(std::string_view text, std::string_view separators) {
    std::vector<std::string> words = split_fields(text, separators);
    std::erase(words, "");
    return words;
}

}  // namespace _kiv::_cli::_common::prop
