#pragma once

// How a layer puts a question or a notice to whoever drives it: an event, a handler, and the handler's response.

#include <memory>

#include "runtime/core/exception.h"
#include "runtime/core/secret.h"

namespace zelt::util::interaction {

using ZeltInteractionException = _rt::ExceptionType<"zelt::security::ZeltInteractionException", _rt::ZeltException>;

class ZeltInteractiveEvent {
public:
    virtual ~ZeltInteractiveEvent() = default;
};

/// Asks for yes or no.
class ZeltConfirmationEvent : public ZeltInteractiveEvent {};

/// Asks for a text.
class ZeltInputEvent : public ZeltInteractiveEvent {};

/// Tells something and expects no answer.
class ZeltNotificationEvent : public ZeltInteractiveEvent {};

class ZeltInteractiveEventResponse {
public:
    virtual ~ZeltInteractiveEventResponse() = default;
};

class ZeltConfirmationEventResponse : public ZeltInteractiveEventResponse {
public:
    virtual bool is_confirmed() const = 0;
};

class ZeltInputEventResponse : public ZeltInteractiveEventResponse {
public:
    /// The text wipes itself, since it is often a pass phrase.
    virtual SecretText get_input() const = 0;
};

class ZeltInteractiveEventHandler {
public:
    virtual ~ZeltInteractiveEventHandler() = default;

    /// Null when there is no answer.
    virtual std::unique_ptr<ZeltInteractiveEventResponse> handle(const ZeltInteractiveEvent& event) = 0;

protected:
    /// The `handle` of a handler that serves one kind of event: passes the event to `operation` as an `Event`, and
    /// sees to it that the answer, if there is one, is a `Response`.
    template <class Event, class Response, class Operation>
    static std::unique_ptr<ZeltInteractiveEventResponse> handle_as(_rt::Origin origin,
                                                                   const ZeltInteractiveEvent& event,
                                                                   Operation operation) {
        const auto* typed = dynamic_cast<const Event*>(&event);
        if (!typed)
            throw _rt::ZeltIllegalArgumentException(origin);
        std::unique_ptr<ZeltInteractiveEventResponse> response = operation(*typed);
        if (response && !dynamic_cast<const Response*>(response.get()))
            throw ZeltInteractionException(origin);
        return response;
    }
};

}  // namespace zelt::util::interaction
