#pragma once

#include "kiv/codes.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::evt {

/// An event lives for one call of a listener, which copies what it wants to keep.
class KivEvent {
public:
    virtual ~KivEvent() = default;
};

/// The application owns its listeners and keeps them until the command is gone. They are called on the library's
/// threads, several at a time and with no lock held for them, and must not throw.
class KivEventListener {
public:
    virtual ~KivEventListener() = default;
};

/// Tells how an operation, a session or a file stands.
class OutcomeEvent : public KivEvent {
    KIV_READING(Reason, get_reason, reason_);
};

/// The course of an operation as a whole.
template <class Event>
class OutcomeListener : public KivEventListener {
public:
    virtual void on_begin(const Event& event) = 0;
    virtual void on_completed(const Event& event) = 0;
    virtual void on_failed(const Event& event) = 0;
};

/// Adds the course of each file. Only the last two events carry a reason.
template <class Event, class FileEvent>
class FileListener : public OutcomeListener<Event> {
public:
    /// Not raised on the side that answers for the files.
    virtual void file_on_waiting(const FileEvent& event) = 0;
    /// The file waits for the decision whether it may be acted on.
    virtual void file_on_confirming(const FileEvent& event) = 0;
    virtual void file_on_accepted(const FileEvent& event) = 0;
    /// The server has reported success.
    virtual void file_on_notifying(const FileEvent& event) = 0;
    virtual void file_on_completed(const FileEvent& event) = 0;
    /// Refused on this side.
    virtual void file_on_rejected(const FileEvent& event) = 0;
    /// The server has reported a failure.
    virtual void file_on_error(const FileEvent& event) = 0;
};

}  // namespace kiv::evt

#include "kiv/detail/field_macros_end.h"
