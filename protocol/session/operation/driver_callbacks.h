#pragma once

#include <memory>

#include "protocol/messages/message_slots.h"

namespace _kiv::proto {

class SessionHost;

namespace evt {
class KivpEvent;
}

/// What a call into a driver came to. The numbers appear in the log.
enum class DriverResult {
    kDone = 0,
    kNotSupported = 127,
    kFailed = 128,  ///< The driver threw where the session can do nothing but go on; it has been logged.
    kTextBlockRefused = 225,
    kNoDriver = 254,
};

constexpr bool is_failure_code(DriverResult result) noexcept {
    return result != DriverResult::kDone && result != DriverResult::kFailed;
}

/// A driver's yes or no, which is false unless the result is `kDone`.
struct DriverAnswer {
    DriverResult result = DriverResult::kDone;
    bool value = false;
};

/// The whole contract between a session and the driver of one operation. The session calls it only through the
/// operation's handler, from several threads at once. A driver fails by throwing.
class DriverCallbacks {
public:
    virtual ~DriverCallbacks() = default;

    /// The session on loading, null on unloading. In between, the driver calls its `wake_sender` whenever
    /// `take_next_messages` or `is_sending_finished` has something new to say.
    virtual void set_session(SessionHost* session) noexcept = 0;

    virtual bool is_sending_finished() = 0;
    virtual bool has_no_further_messages() = 0;
    virtual void no_transport_work_anymore() = 0;
    /// The FIN exchange is complete, or the input has ended.
    virtual void no_further_messages() = 0;

    virtual void take_next_messages(msg::MessageSlots& slots) = 0;

    // A driver answers `kNotSupported` for the kinds that are no part of its operation.
    virtual DriverResult message_sent(msg::KivpMessage& message) = 0;
    virtual DriverResult message_send_failed(msg::KivpMessage& message) = 0;
    virtual DriverResult message_received(msg::KivpMessage& message) = 0;

    /// Something that the driver wants the session to do, or null. It is handed back once it is done or has failed.
    virtual std::unique_ptr<evt::KivpEvent> take_next_event() = 0;
    virtual void event_done(const evt::KivpEvent&) {}
    virtual void event_failed(const evt::KivpEvent&) {}
    virtual void event_received(const evt::KivpEvent& event) = 0;
};

}  // namespace _kiv::proto
