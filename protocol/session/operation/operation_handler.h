#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "product/services/ipc/shared_data.h"
#include "product/services/protocol_version.h"
#include "protocol/session/operation/callback_output.h"
#include "protocol/session/operation/driver_callbacks.h"
#include "protocol/session/operation/operation_state.h"
#include "protocol/session/paths/access.h"

namespace _kiv::driver {
class KivdStringConverter;
}

namespace _kiv::proto {

class KivpSessionProperties;
class OperationHost;

/// Whether a server offers secondary channels to clients of this application type.
constexpr bool is_mcd_app_type(std::uint8_t app_type) noexcept {
    return app_type == 1 || app_type == 126;
}

/// The session's view of one operation: its negotiation result, its FIN and abort state, and the link to its driver.
/// The operation's end point owns it and deletes it after the session has released it; the session's threads use it
/// through `OperationRef`s. Any thread may call anything once the links are set.
class KivpSessionOperationHandler : public ipc::KivInterProcessSharedData {
public:
    /// The phase in which a session calls the negotiation hooks.
    static constexpr int kOperationPhase = 2;

    struct Identity {
        /// 0: the operation has no number. Its messages are not stamped, and its signals end the whole session.
        std::uint16_t opseq = 0;
        std::uint8_t optype = 0;
        /// For an operation that has no information to exchange.
        bool negotiated = false;
    };

    /// Borrowed. The last two may be set later.
    struct Links {
        KivpSessionProperties* properties = nullptr;
        OperationHost* session_handler = nullptr;
        const driver::KivdStringConverter* string_converter = nullptr;
    };

    KivpSessionOperationHandler(Identity identity, Links links);
    KivpSessionOperationHandler(const KivpSessionOperationHandler&) = delete;
    KivpSessionOperationHandler& operator=(const KivpSessionOperationHandler&) = delete;
    ~KivpSessionOperationHandler() override;

    bool has_opseq() const noexcept { return opseq_ != 0; }
    std::uint16_t get_opseq() const noexcept { return opseq_; }
    std::uint8_t get_optype() const noexcept { return optype_; }
    bool is_opseq(std::uint16_t opseq) const noexcept { return opseq_ == opseq; }
    bool has_same_opseq(const KivpSessionOperationHandler& other) const noexcept { return is_opseq(other.opseq_); }
    /// A special operation leaves no pause behind it.
    bool is_special_op() const noexcept { return has_opseq() && optype_ == kSpecialType; }

    /// Leaves session-level messages alone, unlike the other two.
    void stamp_op_msg(msg::KivpMessage& message) const;
    void stamp_req_msg(msg::KivpMessage& request) const { stamp(request); }
    void stamp_resp_msg(msg::KivpMessage& response) const { stamp(response); }

    // The links. Reading a missing one, or setting one twice, throws `ZeltIllegalStateException`.
    void set_session_handler(OperationHost& handler);
    void set_string_converter(const driver::KivdStringConverter& converter);
    KivpSessionProperties& get_properties() const;
    OperationHost& get_session_handler() const;
    const driver::KivdStringConverter& get_string_converter() const;

    bool has_sess_opts(std::uint32_t bits) const;
    void set_sess_opts(std::uint32_t bits);
    void clear_sess_opts(std::uint32_t bits);
    version::Version get_peer_proto_ver() const;
    bool is_proto_ver_known() const;
    /// The negotiated version, or the best that is known while the negotiation runs.
    version::Version get_proto_ver() const;

    /// The right that the serving side's document roots must grant.
    driver::AccessType get_required_access() const noexcept { return required_access_; }
    void set_required_access(driver::AccessType access) noexcept { required_access_ = access; }

    // The exchange of the operation's request and response. Until it has a result, these get its messages in place of
    // the driver; each `pre_` hook is called just before its twin.
    /// Fills the request (client) or response (server) that the session has just made for the operation.
    virtual void on_next_req_msg(msg::KivpMessage& message, int phase) = 0;
    virtual bool has_next_req_msg(int phase) = 0;
    virtual void pre_msg_completed(msg::KivpMessage& message, int phase) = 0;
    virtual void on_msg_completed(msg::KivpMessage& message, int phase) = 0;
    virtual void pre_msg_failed(msg::KivpMessage& message, int phase) = 0;
    virtual void on_msg_failed(msg::KivpMessage& message, int phase) = 0;
    virtual void pre_msg_notified(msg::KivpMessage& message, int phase) = 0;
    virtual void on_msg_notified(msg::KivpMessage& message, int phase) = 0;

    void on_negotiated(bool op_info_available, Reason reason);
    bool is_negotiated() const noexcept { return state_.load().is_negotiated(); }
    Reason get_negotiation_reason() const noexcept { return state_.load().negotiation_reason(); }
    bool is_op_info_available() const noexcept { return state_.load().is_op_info_available(); }

    /// The driver of a passive operation is neither asked for messages nor told of any.
    bool is_passive() const noexcept { return state_.load().is_passive(); }
    void set_passive(bool passive);
    bool is_started() const noexcept { return state_.load().is_started(); }
    void set_started();

    // The FIN exchange. A message of another operation marks nothing; a step of our own out of order is an internal
    // error.
    void mark_fin_req_queued(const msg::KivpMessage& message) { mark(&OperationState::queue_fin_req, message); }
    void mark_fin_req_sent(const msg::KivpMessage& message) { mark(&OperationState::send_fin_req, message); }
    void mark_fin_req_received(const msg::KivpMessage& message) { mark(&OperationState::receive_fin_req, message); }
    void mark_fin_resp_queued(const msg::KivpMessage& message) { mark(&OperationState::queue_fin_resp, message); }
    void mark_fin_resp_sent(const msg::KivpMessage& message) { mark(&OperationState::send_fin_resp, message); }
    void mark_fin_resp_received(const msg::KivpMessage& message) { mark(&OperationState::receive_fin_resp, message); }
    bool is_fin_req_queued() const noexcept { return state_.load().is_fin_req_queued(); }
    bool is_fin_req_sent() const noexcept { return state_.load().is_fin_req_sent(); }
    bool is_fin_req_received() const noexcept { return state_.load().is_fin_req_received(); }
    bool is_fin_resp_queued() const noexcept { return state_.load().is_fin_resp_queued(); }
    bool is_fin_resp_sent() const noexcept { return state_.load().is_fin_resp_sent(); }
    bool is_fin_resp_received() const noexcept { return state_.load().is_fin_resp_received(); }
    bool is_fin_completed() const noexcept { return state_.load().is_fin_completed(); }

    /// Queues a signal with the reason and, for a numbered operation, the notice that no messages follow. False while
    /// earlier ones are still waiting.
    bool set_abort_signal(Reason reason);
    /// The same for a path that is failing already: an exception is logged and gives false.
    bool try_set_abort_signal(Reason reason) noexcept;
    /// Moves the next waiting signal into the slot, provided that is empty.
    bool get_abort_signal(msg::MessageRef<>& slot);
    /// Records an abort that needs no signal. False when there was one before.
    bool set_abort_reason(Reason reason);
    bool is_abort_requested() const noexcept { return state_.load().is_abort_requested(); }
    /// The abort is complete on the wire; whatever arrives from now on is dropped.
    bool is_abort_signalled() const noexcept { return state_.load().is_abort_signalled(); }
    Reason get_abort_reason() const noexcept { return state_.load().abort_reason(); }

    /// The driver must outlive the session's `release_op`. A second one throws `ZeltIllegalStateException`.
    void load_driver(DriverCallbacks& driver);
    void unload_driver() noexcept;
    DriverCallbacks* get_driver() const noexcept { return driver_; }
    bool has_driver() const noexcept { return driver_ != nullptr; }
    /// Returns once there is a driver, or none will come: the negotiation or the transport has failed, or the
    /// operation is aborted or being released.
    void wait_for_driver();

    // The calls into the driver; `kNoDriver` without one. What it throws in the first four is logged and gives
    // `kFailed`; in the others it becomes the cause of a `KivpException`.
    DriverAnswer is_sending_finished();
    DriverAnswer has_no_further_messages();
    DriverResult no_transport_work_anymore();
    DriverResult no_further_messages();
    DriverResult take_next_messages(msg::MessageSlots& slots);
    /// The signals of `set_abort_signal` stay with the handler.
    DriverResult message_sent(msg::KivpMessage& message);
    DriverResult message_send_failed(msg::KivpMessage& message);
    /// Waits for the driver, as `event_received` does.
    DriverResult message_received(msg::KivpMessage& message);
    DriverResult take_next_event(std::unique_ptr<evt::KivpEvent>& event);
    DriverResult event_done(const evt::KivpEvent& event);
    DriverResult event_failed(const evt::KivpEvent& event);
    DriverResult event_received(const evt::KivpEvent& event);

    // The files of a callback script. All do nothing, or give nothing, unless the properties ask for a callback.
    void prepare_callback_output();
    void prepare_callback_resources();
    void open_callback_output();
    const std::string& get_callback_param_path() const noexcept { return callback_output_.param_path; }
    const std::string& get_callback_result_path() const noexcept { return callback_output_.result_path; }
    zelt_output_target* get_param_output_handler() const noexcept { return callback_output_.param_output.get(); }
    zelt_output_target* get_result_output_handler() const noexcept { return callback_output_.result_output.get(); }

    // For the operation manager and `OperationRef`.
    /// The session that holds the operation, whose sender it wakes; null once it has left.
    void set_host(OperationHost* host);
    /// False once `wait_unused` has begun.
    [[nodiscard]] bool retain();
    void release();
    void wait_unused();

private:
    static constexpr std::uint8_t kSpecialType = 0x7F;

    // With the lock held.
    void wake_sender();
    /// Records the first abort: one whose signals are on their way when `requested`, else one that needs none. False
    /// for any later one.
    bool set_abort_state(Reason reason, bool requested);

    void stamp(msg::KivpMessage& message) const;
    /// A transition that the protocol does not allow from the current state is an internal error.
    template <class Transition>
    SharedOperationState::Change transit(Transition transition);
    void mark(OperationStep step, const msg::KivpMessage& message);
    template <class Call>
    DriverResult forward(Call call);
    template <class Call>
    DriverResult forward_or_log(Call call);
    template <class Call>
    DriverResult deliver(Call call);

    const std::uint16_t opseq_;
    const std::uint8_t optype_;
    Links links_;
    driver::AccessType required_access_ = driver::AccessType::kNone;
    CallbackOutput callback_output_;

    /// Held for every change that somebody may wait for, and never during a call into the driver that does work.
    std::mutex mutex_;
    std::condition_variable changed_;
    OperationHost* host_ = nullptr;
    std::atomic<DriverCallbacks*> driver_ = nullptr;
    std::uint32_t ref_count_ = 0;
    bool closing_ = false;
    bool transport_lost_ = false;

    /// The negotiation result, the FIN exchange and the abort, read and changed as one.
    SharedOperationState state_;
    msg::MessageRef<> abort_signal_;
    msg::MessageRef<> no_more_messages_signal_;
};

/// One use of an operation's handler, which cannot be released from its session while this lasts.
class OperationRef {
public:
    OperationRef() = default;
    /// Null for null, and for a handler that is being released.
    explicit OperationRef(KivpSessionOperationHandler* handler)
        : handler_(handler && handler->retain() ? handler : nullptr) {}
    OperationRef(OperationRef&& other) noexcept : handler_(std::exchange(other.handler_, nullptr)) {}
    OperationRef& operator=(OperationRef other) noexcept {
        std::swap(handler_, other.handler_);
        return *this;
    }
    ~OperationRef() {
        if (handler_)
            handler_->release();
    }

    KivpSessionOperationHandler* get() const noexcept { return handler_; }
    KivpSessionOperationHandler& operator*() const noexcept { return *handler_; }
    KivpSessionOperationHandler* operator->() const noexcept { return handler_; }
    explicit operator bool() const noexcept { return handler_ != nullptr; }

private:
    KivpSessionOperationHandler* handler_ = nullptr;
};

}  // namespace _kiv::proto
