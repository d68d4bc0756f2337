#pragma once

// Who hears about a remove, and who answers for it.

#include <atomic>
#include <memory>

#include "operation/driver/node_sets.h"
#include "operation/remove/initiator/event_listener.h"
#include "operation/remove/interaction/confirmation.h"
#include "operation/remove/responder/event_listener.h"
#include "operation/remove/responder/output_listener.h"

namespace _kiv::node {

/// Stands between a driver and the application: passes every event to the log and then on, and keeps the reason that
/// the entries amount to. Any number of threads may raise events at once.
template <class Listener, class Logger>
class RelayingEventListener : public Listener {
public:
    using Event = driver::remove::KivdrEvent;
    using FileEvent = driver::remove::FileEvent;

    /// Whether the log still hears the events when there is a next listener.
    enum class Logging { kAlways, kQuiet };

    /// The next listener is borrowed, and may be null.
    explicit RelayingEventListener(Listener* next = nullptr, Logging logging = Logging::kAlways)
        : logs_(!next || logging == Logging::kAlways), next_(next) {}

    /// That of the last entry that failed or, while none has, the first that is not 0.
    proto::Reason get_kept_reason() const noexcept { return kept_reason_; }

    void on_begin(const Event& event) override {
        relay([&](auto& to) { to.on_begin(event); });
    }
    void on_completed(const Event& event) override {
        relay([&](auto& to) { to.on_completed(event); });
    }
    void on_failed(const Event& event) override {
        relay([&](auto& to) { to.on_failed(event); });
    }

    void file_on_waiting(const FileEvent& event) override {
        relay([&](auto& to) { to.file_on_waiting(event); });
    }
    void file_on_confirming(const FileEvent& event) override {
        relay([&](auto& to) { to.file_on_confirming(event); });
    }
    void file_on_accepted(const FileEvent& event) override {
        relay([&](auto& to) { to.file_on_accepted(event); });
    }
    void file_on_notifying(const FileEvent& event) override {
        relay([&](auto& to) { to.file_on_notifying(event); });
    }
    void file_on_completed(const FileEvent& event) override {
        keep(event);
        relay([&](auto& to) { to.file_on_completed(event); });
    }
    void file_on_rejected(const FileEvent& event) override {
        keep(event);
        relay([&](auto& to) { to.file_on_rejected(event); });
    }
    void file_on_error(const FileEvent& event) override {
        keep(event);
        relay([&](auto& to) { to.file_on_error(event); });
    }

protected:
    /// Has `notice` tell the log and then the next listener. The log is of a final type, so that it is called
    /// directly and not through the interface, and only when it would write.
    template <class Notice>
    void relay(Notice notice) {
        if (logs_ && Logger::is_heard())
            notice(logger_);
        if (next_)
            notice(*next_);
    }

private:
    void keep(const FileEvent& event) noexcept {
        const proto::Reason given = event.get_reason();
        proto::Reason none = reason::kNone;
        if (reason::is_error(given))
            kept_reason_ = given;
        else if (given != reason::kNone)
            kept_reason_.compare_exchange_strong(none, given);
    }

    Logger logger_;
    const bool logs_;
    Listener* const next_;
    std::atomic<proto::Reason> kept_reason_ = reason::kNone;
};

class KivnRemoveInitiatorEventListener final
    : public RelayingEventListener<driver::remove::initiator::KivdriEventListener,
                                   driver::remove::initiator::KivdriEventListenerImpl> {
public:
    using RelayingEventListener::RelayingEventListener;

    void file_on_deleting(const FileEvent& event) override {
        relay([&](auto& to) { to.file_on_deleting(event); });
    }
    void file_on_deleted(const FileEvent& event) override {
        relay([&](auto& to) { to.file_on_deleted(event); });
    }
};

class KivnRemoveResponderEventListener final
    : public RelayingEventListener<driver::remove::responder::KivdrrEventListener,
                                   driver::remove::responder::KivdrrEventListenerImpl> {
public:
    using RelayingEventListener::RelayingEventListener;
};

/// All that it is given is borrowed, and may be null. The session's listeners are the members of its base.
class KivnRemoveListeners final : public KivnListeners {
public:
    using InitiatorListener = driver::remove::initiator::KivdriEventListener;
    using ResponderListener = driver::remove::responder::KivdrrEventListener;
    using OutputListener = driver::remove::responder::KivdrRemoveOutputListener;

    static std::unique_ptr<KivnRemoveListeners> create(InitiatorListener* initiator = nullptr,
                                                       ResponderListener* responder = nullptr,
                                                       OutputListener* output = nullptr) {
        return std::make_unique<KivnRemoveListeners>(initiator, responder, output);
    }

    KivnRemoveListeners(InitiatorListener* initiator, ResponderListener* responder, OutputListener* output)
        : initiator_(initiator), responder_(responder), output_(output) {}

    KivnRemoveInitiatorEventListener& get_initiator_event_listener() noexcept { return initiator_; }
    KivnRemoveResponderEventListener& get_responder_event_listener() noexcept { return responder_; }
    /// Null writes the result file.
    OutputListener* get_output_listener() const noexcept { return output_; }

private:
    KivnRemoveInitiatorEventListener initiator_;
    KivnRemoveResponderEventListener responder_;
    OutputListener* const output_;
};

/// The session's handlers are the members of its base.
class KivnRemoveHandlers final : public KivnHandlers {
public:
    using ConfirmationHandler = driver::remove::interaction::KivdrRemoveConfirmationEventHandler;

    /// Borrowed; null asks on the terminal.
    static std::unique_ptr<KivnRemoveHandlers> create(ConfirmationHandler* confirmation = nullptr) {
        return std::make_unique<KivnRemoveHandlers>(confirmation);
    }

    explicit KivnRemoveHandlers(ConfirmationHandler* confirmation) : confirmation_(confirmation) {}

    ConfirmationHandler* get_confirmation_handler() const noexcept { return confirmation_; }

private:
    ConfirmationHandler* const confirmation_;
};

}  // namespace _kiv::node
