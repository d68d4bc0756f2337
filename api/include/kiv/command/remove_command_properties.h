#pragma once

#include "kiv/command/command_properties.h"
#include "kiv/prop/remove_properties.h"

namespace kiv::command {

class KivRemoveCommandProperties final
    : public _prop::PropertiesType<"kiv::command::KivRemoveCommandProperties", KivRemoveCommandProperties,
                                   KivCommandProperties, _prop::RemoveValues> {};

}  // namespace kiv::command
