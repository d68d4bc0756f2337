#pragma once

#include <cstdint>

#include "product/services/ipc/shared_data.h"

namespace _kiv::proto {

class KivpSessionHandler;
class KivpSessionProperties;

namespace msg {
class KivpMessage;
}

/// The last message of the negotiation that has been dealt with, be it sent or received.
enum class NegotiationProgress {
    kNone = 0,
    kWelcome = 1,
    kHello = 2,
    kResponse = 4,
    kRequest = 8,
    kSecondResponse = 16
};

/// How an operation takes part in the negotiation of its session, which calls this around every message on the thread
/// that negotiates. A call before a step gets the progress so far, a call after it the new one. The interceptor belongs
/// to the session's creator, and must not keep a message beyond the call.
class KivpSessionNegotiationIntercepter : public ipc::KivInterProcessSharedData {
public:
    using Progress = NegotiationProgress;

    virtual void on_prepared() {}
    /// Once, before the first message. The handler lives as long as the session.
    virtual void set_session_handler(KivpSessionHandler& handler) = 0;
    /// The implementation's own; the session does not ask for it.
    virtual std::uint8_t get_state() const = 0;

    /// The message is about to be prepared and sent, and may be added to.
    virtual void on_next_msg(KivpSessionProperties& properties, Progress before, msg::KivpMessage& message) = 0;
    // It was sent. These two, and each pair below, surround the session's own handling of the message.
    virtual void on_complete(KivpSessionProperties& properties, Progress before, msg::KivpMessage& message) = 0;
    virtual void on_completed(KivpSessionProperties& properties, Progress after, msg::KivpMessage& message) = 0;
    // Sending it threw.
    virtual void on_fail(KivpSessionProperties& properties, Progress before, msg::KivpMessage& message) = 0;
    virtual void on_failed(KivpSessionProperties& properties, Progress after, msg::KivpMessage& message) = 0;
    // It was received.
    virtual void on_notify(KivpSessionProperties& properties, Progress before, msg::KivpMessage& message) = 0;
    virtual void on_notified(KivpSessionProperties& properties, Progress after, msg::KivpMessage& message) = 0;

    // One after the other, whenever it has become this side's turn.
    virtual void on_reserved_a(KivpSessionProperties& /*properties*/, Progress /*reached*/) {}
    virtual void on_reserved_b(KivpSessionProperties& /*properties*/, Progress /*reached*/) {}
};

}  // namespace _kiv::proto
