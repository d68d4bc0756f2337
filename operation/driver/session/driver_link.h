#pragma once

#include <chrono>
#include <cstdint>

#include "protocol/base/reason.h"

namespace _kiv::driver::_session {

/// What a driver asks of its session adapter, whatever the operation. The adapter implements it, and an operation's
/// own link derives from it virtually, so that the adapter's implementation serves that link too. Once the adapter is
/// closed, every offer is dropped and counts as taken.
class DriverLink {
public:
    virtual ~DriverLink() = default;

    /// Sends what is pending and closes.
    virtual void finish() = 0;
    /// Gives up what is pending and closes.
    virtual void no_more_msgs() = 0;
    /// Tells the peer that this side aborts. False: no room now.
    virtual bool offer_signal(proto::Reason reason) = 0;
    /// Tells the peer that a module has finished.
    virtual bool offer_req(std::uint8_t module_number) = 0;
    /// Keeps the session from timing out while the user thinks.
    virtual bool offer_pause_event(bool pause) = 0;
    /// From now on only signals go out.
    virtual void set_discarding() = 0;

    /// Closed, with nothing left to send or no way to send it.
    virtual bool is_drained() = 0;
    virtual bool is_no_more_msgs_received() = 0;
    /// Waits until both of the above hold; false when the time ran out first.
    virtual bool wait_for_end(std::chrono::nanoseconds timeout) = 0;

    /// The most messages in one bundle of per-file messages.
    virtual void set_max_messages_once(std::uint32_t count) = 0;
};

}  // namespace _kiv::driver::_session
