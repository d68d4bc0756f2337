#include "protocol/session/operation/operation_handler.h"

#include <functional>

#include "protocol/base/exception.h"
#include "protocol/messages/session/signal.h"
#include "protocol/session/evt/event.h"
#include "protocol/session/hosts.h"
#include "protocol/session/properties/session_properties.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using msg::KivpMessage;
using msg::KivpSignalMessage;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::proto::KivpSessionOperationHandler";

template <class Link>
Link& require(Link* link) {
    if (!link)
        throw ZeltIllegalStateException(kSource);
    return *link;
}

template <class Link>
void set_once(Link*& link, Link& target) {
    if (link)
        throw ZeltIllegalStateException(kSource);
    link = &target;
}

/// A call that has no result of its own is done when it returns.
template <class Call>
DriverResult result_of(Call& call, DriverCallbacks& driver) {
    if constexpr (std::is_void_v<decltype(call(driver))>) {
        call(driver);
        return DriverResult::kDone;
    } else {
        return call(driver);
    }
}

}  // namespace

KivpSessionOperationHandler::KivpSessionOperationHandler(Identity identity, Links links)
    : opseq_(identity.opseq),
      optype_(identity.optype),
      links_(links),
      state_(OperationState::born(identity.negotiated)) {}

KivpSessionOperationHandler::~KivpSessionOperationHandler() = default;

void KivpSessionOperationHandler::stamp(KivpMessage& message) const {
    if (has_opseq())
        message.set_operation_sequence(opseq_);
}

void KivpSessionOperationHandler::stamp_op_msg(KivpMessage& message) const {
    if (!message.is_session_message())
        stamp(message);
}

void KivpSessionOperationHandler::set_session_handler(OperationHost& handler) {
    set_once(links_.session_handler, handler);
}

void KivpSessionOperationHandler::set_string_converter(const driver::KivdStringConverter& converter) {
    set_once(links_.string_converter, converter);
}

KivpSessionProperties& KivpSessionOperationHandler::get_properties() const {
    return require(links_.properties);
}

OperationHost& KivpSessionOperationHandler::get_session_handler() const {
    return require(links_.session_handler);
}

const driver::KivdStringConverter& KivpSessionOperationHandler::get_string_converter() const {
    return require(links_.string_converter);
}

bool KivpSessionOperationHandler::has_sess_opts(std::uint32_t bits) const {
    return get_properties().has_sess_opts(bits);
}

void KivpSessionOperationHandler::set_sess_opts(std::uint32_t bits) {
    get_properties().set_sess_opts(bits);
}

void KivpSessionOperationHandler::clear_sess_opts(std::uint32_t bits) {
    get_properties().clear_sess_opts(bits);
}

version::Version KivpSessionOperationHandler::get_peer_proto_ver() const {
    return get_properties().get_peer_proto_ver();
}

bool KivpSessionOperationHandler::is_proto_ver_known() const {
    const OperationHost& session = get_session_handler();
    return session.is_established() || session.has_validated_version() || session.has_negotiating_version();
}

version::Version KivpSessionOperationHandler::get_proto_ver() const {
    const OperationHost& session = get_session_handler();
    if (session.is_established())
        return get_properties().get_negotiated_proto_ver();
    return session.has_validated_version() ? session.get_validated_version() : session.get_negotiating_version();
}

template <class Transition>
SharedOperationState::Change KivpSessionOperationHandler::transit(Transition transition) {
    const auto moved = state_.apply([&](OperationState state) { return std::invoke(transition, state); });
    if (!moved)
        zelt::_rt::throw_internal_error(kSource);
    return *moved;
}

void KivpSessionOperationHandler::set_passive(bool passive) {
    transit([=](OperationState state) { return state.set_passive(passive); });
}

void KivpSessionOperationHandler::set_started() {
    transit(&OperationState::start);
}

void KivpSessionOperationHandler::on_negotiated(bool op_info_available, Reason reason) {
    const std::lock_guard lock(mutex_);
    transit([=](OperationState state) { return state.negotiate(op_info_available, reason); });
    if (!op_info_available)
        zelt_log_debug(kSource, "on_negotiated op_info_exchange failed (reason=%04X).", reason);
    changed_.notify_all();
}

void KivpSessionOperationHandler::mark(OperationStep step, const KivpMessage& message) {
    if (!is_opseq(message.get_operation_sequence()))
        return;
    transit(step);
    const std::lock_guard lock(mutex_);
    wake_sender();
}

bool KivpSessionOperationHandler::set_abort_signal(Reason reason) {
    const std::lock_guard lock(mutex_);
    if (abort_signal_ || no_more_messages_signal_)
        return false;

    auto signal = KivpSignalMessage::create(reason, msg::MessageLevel::kOperation);
    if (has_opseq())
        no_more_messages_signal_ = KivpSignalMessage::create(reason::kNoMoreMessages, msg::MessageLevel::kOperation);
    abort_signal_ = std::move(signal);

    if (set_abort_state(reason, true))
        zelt_log_info(kSource, "Abort set : 0x%04X", reason);
    else
        zelt_log_info(kSource, "Abort signal set : 0x%04X", reason);
    wake_sender();
    return true;
}

bool KivpSessionOperationHandler::try_set_abort_signal(Reason reason) noexcept {
    try {
        return set_abort_signal(reason);
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
        return false;
    }
}

bool KivpSessionOperationHandler::get_abort_signal(msg::MessageRef<>& slot) {
    if (slot)
        return false;
    const std::lock_guard lock(mutex_);
    slot = std::move(abort_signal_ ? abort_signal_ : no_more_messages_signal_);
    if (!slot)
        return false;
    zelt_log_info(kSource, "Abort signal retrieved : 0x%04X", slot->get_header().get_signal());
    return true;
}

bool KivpSessionOperationHandler::set_abort_reason(Reason reason) {
    const std::lock_guard lock(mutex_);
    return set_abort_state(reason, false);
}

bool KivpSessionOperationHandler::set_abort_state(Reason reason, bool requested) {
    const auto begin = [=](OperationState state) {
        return requested ? state.request_abort(reason) : state.record_abort(reason);
    };
    if (!transit(begin).is_change())
        return false;
    // A message that waits for the driver would keep the session from reading the peer's FIN.
    changed_.notify_all();
    return true;
}

void KivpSessionOperationHandler::load_driver(DriverCallbacks& driver) {
    const std::lock_guard lock(mutex_);
    if (driver_)
        throw ZeltIllegalStateException(kSource);
    driver.set_session(host_);
    driver_ = &driver;
    zelt_log_debug(kSource, "load_driver done (opseq=%u, driver=%p).", opseq_, static_cast<void*>(&driver));
    changed_.notify_all();
    wake_sender();
}

void KivpSessionOperationHandler::unload_driver() noexcept {
    const std::lock_guard lock(mutex_);
    if (DriverCallbacks* driver = driver_.exchange(nullptr)) {
        driver->set_session(nullptr);
        zelt_log_debug(kSource, "unload_driver done (opseq=%u, driver=%p).", opseq_, static_cast<void*>(driver));
    }
}

void KivpSessionOperationHandler::wait_for_driver() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
        const OperationState state = state_.load();
        const bool refused = state.negotiation() == NegotiationOutcome::kRefused;
        return has_driver() || refused || state.is_aborted() || transport_lost_ || closing_;
    });
}

template <class Call>
DriverResult KivpSessionOperationHandler::forward(Call call) {
    DriverCallbacks* driver = driver_;
    if (!driver)
        return DriverResult::kNoDriver;
    try {
        return result_of(call, *driver);
    } catch (const zelt::_rt::ZeltException& failure) {
        throw KivpException(kSource, failure);
    }
}

template <class Call>
DriverResult KivpSessionOperationHandler::forward_or_log(Call call) {
    DriverCallbacks* driver = driver_;
    if (!driver)
        return DriverResult::kNoDriver;
    try {
        return result_of(call, *driver);
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
        return DriverResult::kFailed;
    }
}

template <class Call>
DriverResult KivpSessionOperationHandler::deliver(Call call) {
    if (!has_driver())
        wait_for_driver();
    const OperationState state = state_.load();
    if (state.is_abort_signalled() || (state.is_abort_requested() && !has_driver()))
        return DriverResult::kDone;
    return forward(call);
}

DriverAnswer KivpSessionOperationHandler::is_sending_finished() {
    bool finished = false;
    const auto result = forward_or_log([&](DriverCallbacks& driver) { finished = driver.is_sending_finished(); });
    return {result, finished};
}

DriverAnswer KivpSessionOperationHandler::has_no_further_messages() {
    bool ended = false;
    const auto result = forward_or_log([&](DriverCallbacks& driver) { ended = driver.has_no_further_messages(); });
    return {result, ended};
}

DriverResult KivpSessionOperationHandler::no_transport_work_anymore() {
    {
        const std::lock_guard lock(mutex_);
        transport_lost_ = true;
        changed_.notify_all();
    }
    return forward_or_log([](DriverCallbacks& driver) { driver.no_transport_work_anymore(); });
}

DriverResult KivpSessionOperationHandler::no_further_messages() {
    return forward_or_log([](DriverCallbacks& driver) { driver.no_further_messages(); });
}

DriverResult KivpSessionOperationHandler::take_next_messages(msg::MessageSlots& slots) {
    return forward([&](DriverCallbacks& driver) { driver.take_next_messages(slots); });
}

DriverResult KivpSessionOperationHandler::message_sent(KivpMessage& message) {
    if (is_abort_requested() && message.is_signal_message()) {
        const Reason value = message.get_header().get_signal();
        zelt_log_info(kSource, "Signal on aborting : 0x%04X", value);
        if (value == reason::kNoMoreMessages)
            mark(&OperationState::finish_abort_signals, message);
        return DriverResult::kDone;
    }
    return forward([&](DriverCallbacks& driver) { return driver.message_sent(message); });
}

DriverResult KivpSessionOperationHandler::message_send_failed(KivpMessage& message) {
    return forward([&](DriverCallbacks& driver) { return driver.message_send_failed(message); });
}

DriverResult KivpSessionOperationHandler::message_received(KivpMessage& message) {
    return deliver([&](DriverCallbacks& driver) { return driver.message_received(message); });
}

DriverResult KivpSessionOperationHandler::take_next_event(std::unique_ptr<evt::KivpEvent>& event) {
    return forward([&](DriverCallbacks& driver) {
        event = driver.take_next_event();
        if (event)
            event->set_operation_sequence(opseq_);
    });
}

DriverResult KivpSessionOperationHandler::event_done(const evt::KivpEvent& event) {
    return forward([&](DriverCallbacks& driver) { driver.event_done(event); });
}

DriverResult KivpSessionOperationHandler::event_failed(const evt::KivpEvent& event) {
    return forward([&](DriverCallbacks& driver) { driver.event_failed(event); });
}

DriverResult KivpSessionOperationHandler::event_received(const evt::KivpEvent& event) {
    return deliver([&](DriverCallbacks& driver) { driver.event_received(event); });
}

void KivpSessionOperationHandler::prepare_callback_output() {
    prepare_callback_resources();
    open_callback_output();
}

void KivpSessionOperationHandler::prepare_callback_resources() {
    const CallbackFiles& callback = get_properties().get_callback_files();
    if (callback.enabled)
        callback_output_.create(callback.directory);
}

void KivpSessionOperationHandler::open_callback_output() {
    if (get_properties().get_callback_files().enabled)
        callback_output_.open();
}

void KivpSessionOperationHandler::set_host(OperationHost* host) {
    const std::lock_guard lock(mutex_);
    host_ = host;
    if (DriverCallbacks* driver = driver_)
        driver->set_session(host);
}

void KivpSessionOperationHandler::wake_sender() {
    if (host_)
        host_->wake_sender();
}

bool KivpSessionOperationHandler::retain() {
    const std::lock_guard lock(mutex_);
    if (closing_)
        return false;
    ++ref_count_;
    zelt_ilog_debug(kSource, "retain done (opseq=%u, ref=%u)", opseq_, ref_count_);
    return true;
}

void KivpSessionOperationHandler::release() {
    const std::lock_guard lock(mutex_);
    if (ref_count_ == 0)
        throw ZeltIllegalStateException(kSource);
    --ref_count_;
    zelt_ilog_debug(kSource, "release done (opseq=%u, ref=%u)", opseq_, ref_count_);
    if (closing_)
        changed_.notify_all();
}

void KivpSessionOperationHandler::wait_unused() {
    std::unique_lock lock(mutex_);
    closing_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return ref_count_ == 0; });
}

}  // namespace _kiv::proto
