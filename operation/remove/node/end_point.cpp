#include "operation/remove/node/end_point.h"

#include "operation/endpoints/exception.h"
#include "operation/endpoints/utility.h"
#include "operation/remove/node/loader.h"
#include "operation/remove/node/statistics.h"
#include "operation/remove/session/session_driver.h"
#include "protocol/base/exception.h"
#include "protocol/session/session.h"

namespace _kiv::node {
namespace {

using driver::Driver;
using driver::remove::KivdrLoader;
using driver::remove::session::KivdrSessionDriver;
using proto::KivpSession;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::node::KivnEndPointRemove";

/// How long an abort waits for the peer to answer it.
constexpr std::chrono::seconds kAbortPatience{2};

proto::Reason reason_of(const ZeltException& failure) {
    if (const auto* of_driver = dynamic_cast<const driver::KivdException*>(&failure))
        return of_driver->get_reason();
    const auto* of_protocol = dynamic_cast<const proto::KivpException*>(&failure);
    return of_protocol ? of_protocol->get_reason() : reason::kNone;
}

}  // namespace

KivnEndPointRemove::KivnEndPointRemove(Side side, std::unique_ptr<KivpSession> session,
                                       std::unique_ptr<Interceptor> interceptor, std::shared_ptr<Handler> handler,
                                       const KivnProperties& properties)
    : KivnEndPoint(side, SessionUse::kOwn),
      driver_settings_(properties.get_driver_settings()),
      handler_(std::move(handler)),
      own_interceptor_(std::move(interceptor)),
      own_session_(std::move(session)),
      interceptor_(*own_interceptor_),
      session_(*own_session_) {}

KivnEndPointRemove::KivnEndPointRemove(Side side, KivpSession& session, Interceptor& interceptor,
                                       std::shared_ptr<Handler> handler, const KivnProperties& properties)
    : KivnEndPoint(side, SessionUse::kShared),
      driver_settings_(properties.get_driver_settings()),
      handler_(std::move(handler)),
      interceptor_(interceptor),
      session_(session) {}

KivnEndPointRemove::~KivnEndPointRemove() {
    // A session of its own that never ran may have gone to another process, and is only dropped.
    if (!started_ && !is_session_shared())
        return;
    try {
        stop(reason::kApplicationAborted);
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
}

std::uint16_t KivnEndPointRemove::get_opseq() const {
    return handler_->get_opseq();
}

bool KivnEndPointRemove::has_initiator_driver() const {
    return get_driver() && handler_->is_initiator();
}

bool KivnEndPointRemove::has_responder_driver() const {
    return get_driver() && !handler_->is_initiator();
}

proto::KivpSessionOperationHandler& KivnEndPointRemove::get_operation() const {
    return *handler_;
}

Driver* KivnEndPointRemove::get_driver() const {
    const std::lock_guard lock(driver_mutex_);
    return driver_.get();
}

void KivnEndPointRemove::run() {
    prepare();
    finish();
}

void KivnEndPointRemove::prepare() {
    const std::lock_guard lock(course_mutex_);
    if (!ended_)
        start();
}

bool KivnEndPointRemove::poll() {
    const std::unique_lock lock(course_mutex_, std::try_to_lock);
    if (!lock || ended_)
        return !ended_;
    session_.record(false);
    return started_ && watch();
}

void KivnEndPointRemove::finish() {
    const std::lock_guard lock(course_mutex_);
    if (ended_)
        return;
    if (!started_)
        throw ZeltIllegalStateException(kSource);
    close();
}

void KivnEndPointRemove::stop(Reason reason, KivnAbortOptions options) {
    abort(reason, options);
    const std::lock_guard lock(course_mutex_);
    if (ended_)
        return;
    if (!started_ && !is_session_shared()) {
        close_unstarted();
        return;
    }
    // On a session that goes on, it takes a driver to see the abort through.
    if (!started_)
        start();
    close();
}

void KivnEndPointRemove::abort(Reason reason, KivnAbortOptions options) {
    const std::lock_guard lock(driver_mutex_);
    if (ended_)
        return;
    if (!first_abort_)
        first_abort_ = {reason, std::chrono::steady_clock::now()};
    if (driver_)
        driver_->abort(reason, options.get_flag() != 0 ? Driver::Notify::kYes : Driver::Notify::kNo);
    else
        set_local_reason(reason);
}

/// Returns what the session is to call, which it does not know of yet.
proto::DriverCallbacks& KivnEndPointRemove::setup_drivers() {
    auto session_driver =
        std::make_unique<KivdrSessionDriver>(interceptor_, *handler_, KivdrSessionDriver::Serving{is_serving()});
    proto::DriverCallbacks& callbacks = session_driver->get_entry_table();
    auto [initiator, responder] =
        KivdrLoader::load(std::move(session_driver), driver_settings_, interceptor_.get_string_converter());

    KivnRemoveListeners& listeners = handler_->get_remove_listeners();
    const std::lock_guard lock(driver_mutex_);
    if (initiator) {
        initiator->set_event_listener(&listeners.get_initiator_event_listener());
        driver_ = std::move(initiator);
    } else {
        responder->set_event_listener(&listeners.get_responder_event_listener());
        responder->set_output_listener(listeners.get_output_listener());
        responder->set_confirmation_handler(handler_->get_confirmation_handler());
        driver_ = std::move(responder);
    }
    if (const Reason earlier = get_local_reason(); earlier != reason::kNone)
        driver_->abort(earlier, Driver::Notify::kNo);
    return callbacks;
}

void KivnEndPointRemove::start() {
    if (started_)
        throw ZeltIllegalStateException(kSource);
    try {
        check_signal_and_abort(*this);
        proto::DriverCallbacks& callbacks = setup_drivers();
        // The driver first, so that no event of the peer's making comes before `on_begin`.
        driver_->start();
        handler_->load_driver(callbacks);
        if (!is_session_shared())
            session_.start();
    } catch (const ZeltException& failure) {
        ended_ = true;
        if (driver_)
            driver_->join();
        fail_session(reason_of(failure));
        throw KivnException(kSource, failure);
    }
    started_ = true;
}

/// Passes on to the driver what it cannot notice itself, and tells whether it still runs.
bool KivnEndPointRemove::watch() {
    if (!driver_->is_running())
        return false;
    check_signal_and_abort(*this);
    if (take_expiry())
        abort(reason::kApplicationAborted);
    if (!is_session_shared())
        hang_up_if_abort_is_overdue();

    // A session that one of its own threads has aborted tells no driver, which would wait for the peer for ever.
    if (session_.is_aborted()) {
        if (driver_->get_result_reason() == reason::kNone)
            set_local_reason(session_.get_reason());
        handler_->no_transport_work_anymore();
    }
    return driver_->is_running();
}

/// A peer that neither reads nor answers would keep an interrupted user waiting for the time-out, or for ever.
void KivnEndPointRemove::hang_up_if_abort_is_overdue() {
    std::unique_lock lock(driver_mutex_);
    if (!first_abort_ || std::chrono::steady_clock::now() - first_abort_->time < kAbortPatience)
        return;
    const Reason reason = std::exchange(first_abort_, std::nullopt)->reason;
    lock.unlock();

    // Or the loss of the connection would pass for the reason.
    const Reason result = driver_->get_result_reason();
    set_local_reason(result != reason::kNone ? result : reason);
    session_.shutdown(/*close_transport=*/true, {.in_error = true});
}

void KivnEndPointRemove::close() {
    while (watch())
        driver_->wait_while_running(session_.record(false).time_left);
    {
        const std::lock_guard lock(driver_mutex_);
        ended_ = true;
    }
    driver_->join();

    session_.wait_for_op_completion(*handler_);
    session_.record(!is_session_shared());
    session_.unreg_op(*handler_);
    report_session_statistics();

    if (!is_session_shared()) {
        session_.no_further_op();
        session_.shutdown(!is_serving());
        session_.join();
    }
}

void KivnEndPointRemove::close_unstarted() {
    ended_ = true;
    session_.unreg_op(*handler_);
    try {
        fail_session(get_local_reason());
    } catch (const proto::KivpException& failure) {
        throw KivnException(kSource, failure);
    }
    session_.record(true);
    report_session_statistics();
}

KivnPoint::Reason KivnEndPointRemove::get_result_reason() const {
    const Driver* const driver = get_driver();
    if (const Reason own = get_local_reason(); own != reason::kNone || !driver)
        return own;
    if (const Reason result = driver->get_result_reason(); result != reason::kNone)
        return result;

    KivnRemoveListeners& listeners = handler_->get_remove_listeners();
    return handler_->is_initiator() ? listeners.get_initiator_event_listener().get_kept_reason()
                                    : listeners.get_responder_event_listener().get_kept_reason();
}

void KivnEndPointRemove::collect_statistics(KivnPointStatistics& statistics) const {
    auto& own = dynamic_cast<KivnEndPointRemoveStatistics&>(statistics);
    own.session.collect(session_);
    if (const Driver* driver = get_driver())
        own.drivers.collect(*driver);
}

void KivnEndPointRemove::report_statistics() const {
    KivnEndPointRemoveStatistics statistics;
    print_statistics(statistics);
}

KivnEndPoint::Account KivnEndPointRemove::report_app_stat() const {
    Account account{.application = is_session_shared() ? "remove" : "kdel"};
    if (!get_driver())
        return account;

    KivnEndPointRemoveStatistics statistics;
    collect_statistics(statistics);
    const bool initiator = handler_->is_initiator();
    const auto& counts = initiator ? statistics.drivers.initiator.counts : statistics.drivers.responder.counts;
    account.total_bytes =
        initiator ? statistics.session.transport.get_tx_bytes() : statistics.session.transport.get_rx_bytes();
    account.files = counts.completed - counts.completed_directories;
    account.directories = counts.completed_directories;
    return account;
}

}  // namespace _kiv::node
