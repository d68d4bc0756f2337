#pragma once

#include "cli/prop/logs.h"
#include "kiv/log_rolling_configuration.h"

namespace _kiv::_cli::kdel {

/// A configured rotation in the public API's terms.
kiv::KivLogRollingConfiguration rolling_of(const _common::prop::KivCLIRollingSupportedLogProperty& log);

}  // namespace _kiv::_cli::kdel
