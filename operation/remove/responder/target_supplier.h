#pragma once

#include <optional>
#include <string>

#include "operation/driver/runner.h"

namespace _kiv::driver::remove {
class RemoveSession;
}

namespace _kiv::driver::remove::responder {

class KivdrrManager;

/// Sends the targets that found no room in the operation's first request, and then says that they were the last.
class KivdrRemoveTargetSupplier final : public KivdRunner {
public:
    KivdrRemoveTargetSupplier(KivdrrManager& manager, RemoveSession& session);

private:
    PerformCode step() override;

    KivdrrManager& manager_;
    RemoveSession& session_;
    /// It did not fit the open request, and waits until the session has taken that.
    std::optional<std::string> pending_;
};

}  // namespace _kiv::driver::remove::responder
