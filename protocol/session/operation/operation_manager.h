#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "protocol/session/operation/operation_handler.h"
#include "runtime/core/wakeup.h"

namespace _kiv::proto {

class KivpSessionPauseHandler;

namespace interaction {
class KivpOperationEvent;
namespace listener {
class KivpOperationEventListener;
}  // namespace listener
}  // namespace interaction

/// The operations of one session, and the dispatch between them and the session's threads. It is a member of the
/// session handler and owns no operation: each passes through the one negotiating slot into the registry, and leaves
/// before its owner deletes it. Any thread may call it.
class KivpSessionOperationManager final : public ipc::RefusesTransfer<"_kiv::proto::KivpSessionOperationManager"> {
public:
    enum class Scope { kRegistered, kNegotiatingToo };
    enum class Presence { kOptional, kRequired };

    /// Only keeps its arguments. The listener, if any, is called with the registry locked and must not call back.
    KivpSessionOperationManager(OperationHost& host, KivpSessionPauseHandler& pause_handler,
                                interaction::listener::KivpOperationEventListener* listener);

    void set_string_converter(const driver::KivdStringConverter& converter) noexcept { converter_ = &converter; }
    /// Throws `ZeltIllegalStateException` while there is none.
    const driver::KivdStringConverter& get_string_converter() const;

    /// Waits until the negotiating slot is free and puts the handler there. Throws `ZeltIllegalStateException` once
    /// the session has idled too long.
    void load_op_handler_negotiating(KivpSessionOperationHandler& handler);
    /// Moves the handler from the negotiating slot into the registry.
    void reg_op(KivpSessionOperationHandler& handler);
    /// Removes the handler from either, without waiting for its users.
    void unreg_op(KivpSessionOperationHandler& handler);
    /// Waits until nobody uses the handler, unloads its driver and unregisters it. False when its number is another
    /// handler's; `ZeltIllegalStateException` when the number is unknown.
    bool release_op(KivpSessionOperationHandler& handler);

    /// The number 0 also finds any negotiating operation. Null for one that is being released, even when required.
    OperationRef find_op(std::uint16_t opseq, Presence presence, Scope scope) const;
    /// Whether the handler is the one that holds its number. Throws `ZeltIllegalStateException` when none does.
    bool has_op(const KivpSessionOperationHandler& handler, Scope scope) const;
    OperationRef get_negotiating_op() const;
    /// The newest operation that has no number or is passive: its FIN exchange decides when the session may end.
    OperationRef find_unnumbered_op() const;
    bool is_empty() const;
    bool has_registered_ops() const;
    bool has_negotiating_op() const;
    /// Whether a registered operation still lacks the last message that the peer sends it.
    bool is_fin_resp_awaited() const;

    /// The handler in the negotiating slot, as soon as there is one; null when no operation will come.
    KivpSessionOperationHandler* wait_for_next_op();
    /// Has `wait_for_next_op` look at the session again. Takes no lock of the registry.
    void notify_state_changed() noexcept { acceptor_wakeup_.notify(); }
    /// False when waiting for an operation should end. Queues the idling signal once the time is up.
    bool check_idling_timeout();
    void mark_idle_signal_sent();
    msg::MessageRef<> take_idle_signal();

    /// Fills the slots from the next operation that has something to send, and with the session's own messages. A
    /// driver is asked only while all are empty. One thread at a time. The host's `wake_sender` is called whenever
    /// there may be more.
    void take_op_msgs(msg::MessageSlots& slots);

    /// Sets `event` to the next that any driver offers.
    DriverResult take_driver_event(std::unique_ptr<evt::KivpEvent>& event);

    // These go to the registered operation that the message or event names; `kDone` when there is none.
    DriverResult message_sent(msg::KivpMessage& message);
    DriverResult message_send_failed(msg::KivpMessage& message);
    DriverResult message_received(msg::KivpMessage& message);
    DriverResult event_done(const evt::KivpEvent& event);
    DriverResult event_failed(const evt::KivpEvent& event);
    DriverResult event_received(const evt::KivpEvent& event);

    // These go to every registered operation, and give the first result that is not `kDone`.
    DriverResult no_transport_work_anymore();
    DriverResult no_further_messages();
    /// Stops at the first that has not finished, and gives its answer.
    DriverAnswer are_all_sendings_finished();

    /// Tells the driver that no messages follow, once both FIN responses have passed.
    void notify_fin_exchanged(KivpSessionOperationHandler& handler);
    /// Queues the response that carries the results of the client's environment modifiers, if there are any.
    void prepare_resp_msg();

private:
    using Clock = std::chrono::steady_clock;
    using Handlers = std::vector<KivpSessionOperationHandler*>;
    using OperationNotice =
        void (interaction::listener::KivpOperationEventListener::*)(const interaction::KivpOperationEvent&);

    enum class Idling { kNo, kDetected, kSignalSent };

    // With the registry locked.
    KivpSessionOperationHandler* registered(std::uint16_t opseq) const noexcept;
    void log_registry(const char* what, const KivpSessionOperationHandler& handler) const;
    void raise(OperationNotice notice, const KivpSessionOperationHandler& handler, Reason status = reason::kNone) const;

    std::vector<OperationRef> registered_ops() const;
    template <class Visit>
    bool visit_in_turn(std::size_t& cursor, Visit visit);
    DriverResult broadcast(DriverResult (KivpSessionOperationHandler::*notice)());

    bool take_msgs_of(KivpSessionOperationHandler& handler, msg::MessageSlots& slots);
    bool take_abort_msgs(KivpSessionOperationHandler& handler, msg::MessageSlots& slots);
    bool take_driver_msgs(KivpSessionOperationHandler& handler, msg::MessageSlots& slots);
    void take_session_msgs(msg::MessageSlots& slots);
    msg::MessageRef<> take_environment_response();
    bool on_finalize(KivpSessionOperationHandler& handler, msg::MessageSlots& slots);

    OperationHost& host_;
    KivpSessionPauseHandler& pause_handler_;
    interaction::listener::KivpOperationEventListener* const listener_;
    const driver::KivdStringConverter* converter_ = nullptr;
    zelt::Wakeup acceptor_wakeup_;

    mutable std::mutex mutex_;
    std::condition_variable slot_freed_;
    KivpSessionOperationHandler* negotiating_ = nullptr;
    /// Newest first. A session has a handful at most, so a search is as quick as a look-up.
    Handlers registry_;
    std::size_t message_cursor_ = 0;
    std::size_t event_cursor_ = 0;

    Clock::time_point last_activity_ = Clock::now();
    Idling idling_ = Idling::kNo;
    bool idling_end_logged_ = false;
    msg::MessageRef<> idle_signal_;
    msg::MessageRef<> environment_response_;
};

}  // namespace _kiv::proto
