#pragma once

#include "product/services/system.h"

namespace kiv::_mod {

/// Connects the system object to the protocol and the transports, for a client or a server. It has no state.
_kiv::_rt::KivSystemLayers& system_layers();

}  // namespace kiv::_mod
