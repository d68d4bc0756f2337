#pragma once

#include <cstddef>
#include <string>

#include "operation/driver/session/session_driver.h"
#include "operation/remove/driver/options.h"
#include "operation/remove/driver/session_link.h"

namespace _kiv::driver {
class KivdInitiator;
class KivdResponder;
}  // namespace _kiv::driver

namespace _kiv::driver::remove {

/// The session as a remove driver sees it: the role, the request, and the adapter. The driver owns it, and it keeps
/// the adapter alive.
class RemoveSession : public _session::KivdSessionDriver {
public:
    using KivdSessionDriver::KivdSessionDriver;

    virtual bool is_initiator() const = 0;
    virtual RemoveOptions get_remove_options() const = 0;

    // The targets of the first request, in the host's encoding.
    virtual std::size_t get_received_target_count() const = 0;
    virtual const std::string& get_received_target(std::size_t index) const = 0;
    /// Whether those are all.
    virtual bool are_targets_sent() const = 0;

    // The responder's targets that found no room in the first request. One thread.
    virtual bool has_next_target() const = 0;
    virtual std::string next_target() = 0;

    // The driver, which converts the adapter's paths, becomes its application handler. Once; null in the other role.
    virtual InitiatorLink* attach_initiator(InitiatorHandler& handler, KivdInitiator& driver) = 0;
    virtual ResponderLink* attach_responder(ResponderHandler& handler, KivdResponder& driver) = 0;
};

}  // namespace _kiv::driver::remove
