#pragma once

#include "kiv/command/remove_command_properties.h"
#include "operation/remove/session/request_properties.h"

namespace kiv::_spi {

/// Copies a command's settings into the request that its end point is built from, all but those that the record context
/// decides and the time limits, which are the point's own.
void copy_properties_to_point(const command::KivRemoveCommandProperties& properties,
                              _kiv::node::KivnInitiatorRemoveProperties& request);

}  // namespace kiv::_spi
