// The registry and the idling time-out. The dispatch is in operation_dispatch.cpp.

#include "protocol/session/operation/operation_manager.h"

#include <algorithm>

#include "protocol/messages/session/signal.h"
#include "protocol/session/channel/pause_handler.h"
#include "protocol/session/hosts.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using Handler = KivpSessionOperationHandler;
using Listener = interaction::listener::KivpOperationEventListener;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::proto::KivpSessionOperationManager";

/// Every change wakes the acceptor; this only bounds how late it sees the idling time run out.
constexpr std::chrono::milliseconds kAcceptorSleep{64};

}  // namespace

KivpSessionOperationManager::KivpSessionOperationManager(OperationHost& host, KivpSessionPauseHandler& pause_handler,
                                                         Listener* listener)
    : host_(host), pause_handler_(pause_handler), listener_(listener) {}

const driver::KivdStringConverter& KivpSessionOperationManager::get_string_converter() const {
    if (!converter_)
        throw ZeltIllegalStateException(kSource);
    return *converter_;
}

void KivpSessionOperationManager::load_op_handler_negotiating(Handler& handler) {
    std::unique_lock lock(mutex_);
    slot_freed_.wait(lock, [this] { return !negotiating_; });
    if (idling_ != Idling::kNo)
        throw ZeltIllegalStateException(kSource);

    if (registry_.empty() && host_.get_properties().get_pause_when_idle() && pause_handler_.is_paused_locally())
        pause_handler_.unpause(PauseSide::kLocal);

    handler.set_host(&host_);
    negotiating_ = &handler;
    log_registry("load_op_handler_negotiating loaded", handler);
    raise(&Listener::on_op_negotiating, handler);
    acceptor_wakeup_.notify();
    host_.wake_sender();
}

void KivpSessionOperationManager::reg_op(Handler& handler) {
    const std::lock_guard lock(mutex_);
    if (negotiating_ != &handler)
        throw ZeltIllegalStateException(kSource);

    registry_.insert(registry_.begin(), &handler);
    message_cursor_ = event_cursor_ = 0;
    negotiating_ = nullptr;
    slot_freed_.notify_all();
    host_.wake_sender();

    raise(&Listener::on_op_negotiated, handler);
    log_registry("reg_op loaded", handler);
    raise(&Listener::on_op_loaded, handler);
}

void KivpSessionOperationManager::unreg_op(Handler& handler) {
    const std::lock_guard lock(mutex_);
    const bool rejected = negotiating_ == &handler;
    if (rejected) {
        negotiating_ = nullptr;
        slot_freed_.notify_all();
    } else {
        std::erase(registry_, &handler);
        message_cursor_ = event_cursor_ = 0;
    }
    handler.set_host(nullptr);
    last_activity_ = Clock::now();
    acceptor_wakeup_.notify();
    host_.wake_sender();

    log_registry("unreg_op unloaded", handler);
    if (rejected)
        raise(&Listener::on_op_rejected, handler, handler.get_negotiation_reason());
    else
        raise(&Listener::on_op_unloaded, handler, handler.get_abort_reason());

    const bool idle = registry_.empty() && !negotiating_;
    if (idle && host_.get_properties().get_pause_when_idle() && !handler.is_special_op() &&
        !pause_handler_.is_paused_locally())
        pause_handler_.pause(PauseSide::kLocal);
}

bool KivpSessionOperationManager::release_op(Handler& handler) {
    zelt_ilog_debug(kSource, "call _findOperation : %u", handler.get_opseq());
    if (!has_op(handler, Scope::kNegotiatingToo))
        return false;
    handler.wait_unused();
    handler.unload_driver();
    unreg_op(handler);
    return true;
}

Handler* KivpSessionOperationManager::registered(std::uint16_t opseq) const noexcept {
    // From the oldest: a second operation under the same number does not displace the first.
    const auto found = std::find_if(registry_.rbegin(), registry_.rend(),
                                    [&](const Handler* handler) { return handler->is_opseq(opseq); });
    return found == registry_.rend() ? nullptr : *found;
}

OperationRef KivpSessionOperationManager::find_op(std::uint16_t opseq, Presence presence, Scope scope) const {
    zelt_ilog_debug(kSource, "call _findOperation : %u", opseq);
    const std::lock_guard lock(mutex_);
    const bool negotiating_too = scope == Scope::kNegotiatingToo;
    Handler* handler = registered(opseq);
    if (!handler && negotiating_too && negotiating_ && (opseq == 0 || negotiating_->is_opseq(opseq)))
        handler = negotiating_;

    if (!handler) {
        const bool required = presence == Presence::kRequired;
        zelt_log_debug(kSource, "find_op skipped [not_found, %u, %p, %d, %d].", opseq, static_cast<void*>(negotiating_),
                       negotiating_too, required);
        if (required)
            throw ZeltIllegalStateException(kSource);
        return {};
    }
    OperationRef operation(handler);
    if (!operation)
        zelt_log_debug(kSource, "find_op skipped [retain_failed].");
    return operation;
}

bool KivpSessionOperationManager::has_op(const Handler& handler, Scope scope) const {
    const std::lock_guard lock(mutex_);
    const bool negotiating_too = scope == Scope::kNegotiatingToo;
    if (const Handler* holder = registered(handler.get_opseq()))
        return holder == &handler;
    if (negotiating_too && negotiating_ && negotiating_->has_same_opseq(handler))
        return negotiating_ == &handler;
    zelt_log_debug(kSource, "has_op skipped [not_found, %u, %p, %d].", handler.get_opseq(),
                   static_cast<void*>(negotiating_), negotiating_too);
    throw ZeltIllegalStateException(kSource);
}

OperationRef KivpSessionOperationManager::get_negotiating_op() const {
    const std::lock_guard lock(mutex_);
    return OperationRef(negotiating_);
}

OperationRef KivpSessionOperationManager::find_unnumbered_op() const {
    const std::lock_guard lock(mutex_);
    for (Handler* handler : registry_) {
        if (handler->has_opseq() && !handler->is_passive())
            continue;
        if (OperationRef operation{handler})
            return operation;
    }
    return {};
}

bool KivpSessionOperationManager::is_empty() const {
    const std::lock_guard lock(mutex_);
    return registry_.empty() && !negotiating_;
}

bool KivpSessionOperationManager::has_registered_ops() const {
    const std::lock_guard lock(mutex_);
    return !registry_.empty();
}

bool KivpSessionOperationManager::has_negotiating_op() const {
    const std::lock_guard lock(mutex_);
    return negotiating_ != nullptr;
}

bool KivpSessionOperationManager::is_fin_resp_awaited() const {
    const std::lock_guard lock(mutex_);
    return !std::ranges::all_of(registry_, &Handler::is_fin_resp_received);
}

Handler* KivpSessionOperationManager::wait_for_next_op() {
    // The host's answers come from this registry, so it is asked without the lock.
    while (!has_negotiating_op() && check_idling_timeout() && host_.may_continue() && !host_.has_no_further_op())
        acceptor_wakeup_.wait_for(kAcceptorSleep);

    const bool may_continue = host_.may_continue();
    const std::lock_guard lock(mutex_);
    zelt_log_debug(
        kSource,
        "wait_for_next_op next_sleep=%u, neg_op=%p, no_further_op=%d, can_accept_further_op=%d, idling_timeo=%d/%d",
        static_cast<unsigned>(kAcceptorSleep.count()), static_cast<void*>(negotiating_), host_.has_no_further_op(),
        may_continue, idling_ != Idling::kNo, idling_ == Idling::kSignalSent);
    return negotiating_;
}

bool KivpSessionOperationManager::check_idling_timeout() {
    const std::uint32_t seconds = host_.get_properties().get_idle_timeout();
    if (seconds == 0)
        return true;

    const std::lock_guard lock(mutex_);
    const std::chrono::seconds timeout{seconds};
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_activity_);
    const auto give_up = [&](const char* text) {
        if (!std::exchange(idling_end_logged_, true))
            zelt_log_info(kSource, "%s", text);
        return false;
    };

    switch (idling_) {
    case Idling::kSignalSent: return give_up("Notifying session idling timeout is completed.");
    case Idling::kDetected: return elapsed <= 2 * timeout || give_up("Notifying session idling timeout was failed.");
    case Idling::kNo: break;
    }
    if (registry_.empty() && elapsed > timeout) {
        zelt_log_info(kSource, "Session idling timeout is detected (%u sec).", seconds);
        idle_signal_ = msg::KivpSignalMessage::create(reason::kIdleTimeout, msg::MessageLevel::kSession);
        idling_ = Idling::kDetected;
        host_.wake_sender();
    }
    return true;
}

void KivpSessionOperationManager::mark_idle_signal_sent() {
    const std::lock_guard lock(mutex_);
    idling_ = Idling::kSignalSent;
    acceptor_wakeup_.notify();
}

msg::MessageRef<> KivpSessionOperationManager::take_idle_signal() {
    const std::lock_guard lock(mutex_);
    return std::move(idle_signal_);
}

void KivpSessionOperationManager::log_registry(const char* what, const Handler& handler) const {
    const std::size_t count = registry_.size();
    zelt_log_debug(kSource, "%s (opseq=%u, optype=%02X, opreg[map=%zu, lists=%zu[%zu, %zu, %zu], neg=%p]).", what,
                   handler.get_opseq(), handler.get_optype(), count, count, count, count, count,
                   static_cast<void*>(negotiating_));
}

void KivpSessionOperationManager::raise(OperationNotice notice, const Handler& handler, Reason status) const {
    if (!listener_)
        return;
    interaction::KivpOperationEvent event;
    event.set_opseq(handler.get_opseq());
    event.set_op_type(handler.get_optype());
    event.set_status(status);
    (listener_->*notice)(event);
}

}  // namespace _kiv::proto
