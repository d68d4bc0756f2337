#pragma once

#include <memory>

#include "operation/remove/initiator/driver.h"
#include "operation/remove/responder/driver.h"

namespace _kiv::driver::remove {

class KivdrLoader {
public:
    /// Exactly one is set.
    struct Drivers {
        std::unique_ptr<KivdrInitiator> initiator = {};
        std::unique_ptr<KivdrResponder> responder = {};
    };

    /// Makes the driver of the session's role, wired but not started. The converter is borrowed.
    static Drivers load(std::unique_ptr<RemoveSession> session, const DriverSettings& settings,
                        const KivdStringConverter& converter);
};

}  // namespace _kiv::driver::remove
