#pragma once

#include <optional>
#include <string>

#include "operation/driver/runner.h"

namespace _kiv::driver::remove {
class RemoveRequest;
}

namespace _kiv::driver::remove::responder {

class KivdrrManager;

/// Sends the targets that found no room in the operation's first request, and then says that they were the last.
class KivdrRemoveTargetSupplier final : public KivdRunner {
public:
    KivdrRemoveTargetSupplier(KivdrrManager& manager, RemoveRequest& request);

private:
    PerformCode step() override;

    KivdrrManager& manager_;
    RemoveRequest& request_;
    /// It did not fit the open request, and waits until the session has taken that.
    std::optional<std::string> pending_;
};

}  // namespace _kiv::driver::remove::responder
