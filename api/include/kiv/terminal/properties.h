#pragma once

#include <memory>

#include "kiv/prop/host_properties.h"
#include "kiv/prop/properties_type.h"
#include "kiv/prop/session_properties.h"

namespace kiv::terminal {

/// The root of a properties class that is the only one of its kind.
template <class Self>
class Cloneable {
public:
    virtual ~Cloneable() = default;

    virtual std::unique_ptr<Self> clone() const = 0;
};

/// The settings of a terminal's local side.
class KivTerminalProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalProperties", KivTerminalProperties,
                                   Cloneable<KivTerminalProperties>, _prop::RecordValues> {};

/// The settings of its session.
class KivTerminalConnectProperties final
    : public _prop::PropertiesType<"kiv::terminal::KivTerminalConnectProperties", KivTerminalConnectProperties,
                                   Cloneable<KivTerminalConnectProperties>, _prop::ConnectValues> {};

}  // namespace kiv::terminal
