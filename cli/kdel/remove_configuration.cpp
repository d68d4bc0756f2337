#include "cli/kdel/remove_configuration.h"

#include "runtime/core/strings.h"

namespace _kiv::_cli::kdel {
namespace {

using _common::prop::ConfigError;
using _common::prop::KivCLIPropertyException;
using _common::prop::Words;

constexpr char kSource[] = "_kiv::_cli::kdel::KivCLIRemoveConfigurationProperties";

}  // namespace

void KivCLIRemoveConfigurationProperties::print(int level) const {
    print_header();
    print_parameters(level);
    print_hint(level);
}

void KivCLIRemoveConfigurationProperties::set_value(std::string_view key, Words values) {
    if (set_common_value(key, values))
        return;
    if (!zelt::_rt::equals_ignore_case(key, "Include"))
        throw KivCLIPropertyException(kSource, ConfigError::kUnknownKey);
    include(values);
}

void KivCLIRemoveConfigurationProperties::include(Words values) {
    if (values.size() != 1)
        throw KivCLIPropertyException(kSource, ConfigError::kUnknownKey);
    parse_config(values.front(), /*must_exist=*/true, Depth::kIncluded);
}

}  // namespace _kiv::_cli::kdel
