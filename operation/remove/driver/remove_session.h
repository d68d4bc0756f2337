#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "operation/driver/session/session_driver.h"
#include "operation/remove/driver/options.h"
#include "operation/remove/driver/session_link.h"

namespace _kiv::driver {
class KivdInitiator;
class KivdResponder;
}  // namespace _kiv::driver

namespace _kiv::driver::remove {

/// The request as the remove drivers read it, once request and response have passed. The session's operation handler
/// is it.
class RemoveRequest {
public:
    virtual RemoveOptions get_remove_options() const = 0;

    /// The targets of the first request, in the host's encoding.
    virtual const std::vector<std::string>& get_received_targets() const noexcept = 0;
    /// Whether those are all.
    virtual bool are_targets_sent() const noexcept = 0;

    // The responder's targets that found no room in the first request. One thread.
    virtual bool has_next_target() const noexcept = 0;
    virtual std::string next_target() = 0;

protected:
    ~RemoveRequest() = default;
};

/// The session as a remove driver sees it: the role, the request, and the adapter. The driver owns it, and it keeps
/// the adapter alive. The request outlives it.
class RemoveSession : public _session::KivdSessionDriver {
public:
    RemoveSession(proto::KivpSessionProperties& properties, _session::KivdSessionOperationHandler& handler,
                  RemoveRequest& request)
        : KivdSessionDriver(properties, handler), request_(request) {}

    virtual bool is_initiator() const = 0;
    RemoveRequest& get_request() const noexcept { return request_; }

    // The driver, which converts the adapter's paths, becomes its application handler. Once; null in the other role.
    virtual InitiatorLink* attach_initiator(InitiatorHandler& handler, KivdInitiator& driver) = 0;
    virtual ResponderLink* attach_responder(ResponderHandler& handler, KivdResponder& driver) = 0;

private:
    RemoveRequest& request_;
};

}  // namespace _kiv::driver::remove
