#pragma once

#include "cli/config/configuration.h"

namespace kiv::command {
class KivRemoveCommandProperties;
}

namespace _kiv::_cli::kdel {

/// The configuration of `kdel`: the common keys and "Include".
class KivCLIRemoveConfigurationProperties final : public _common::prop::KivCLIClientConfigurationProperties {
public:
    void validate() override { validate_common(); }
    void print(int level) const override;

    /// Also loads the process's stores of CA certificates and revocation lists.
    void apply_to_command(kiv::command::KivRemoveCommandProperties& request) const;

private:
    void set_value(std::string_view key, _common::prop::Words values) override;
    void include(_common::prop::Words values);
};

}  // namespace _kiv::_cli::kdel
