/*
 * Runs one remove command from its properties to a final reason and exit record. A run is either
 * `execute`, or `prepare` followed by `execute_prepared`; both build the end point once, run it,
 * settle `reason_` and finish. `run_mutex_` is held for the whole of such a call, while `mutex_`
 * is held briefly around the point, the adapters and the pending abort. That lets another thread
 * abort, stop or poll during a run. An abort that comes before the point exists is noted and
 * looked at again while the point is built.
 */
#include "api/spi/remove_spi.h"

#include "api/spi/request.h"
#include "operation/endpoints/exception.h"
#include "operation/endpoints/utility.h"
#include "protocol/base/exception.h"
#include "protocol/session/paths/driver_exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/io/exception.h"

namespace kiv::_spi {
namespace {

namespace reason = _kiv::reason;
using _kiv::node::KivnAbortOptions;
using _kiv::node::KivnEndPointUtility;
using _kiv::node::KivnException;
using zelt::_rt::report_current_exception;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "kiv::_spi::KivRemoveSpiImpl";

KivnAbortOptions to_node(const KivAbortOptionsSpi& options) noexcept {
    KivnAbortOptions converted;
    converted.set_flag(options.get_value());
    return converted;
}

}  // namespace

KivRemoveSpiImpl::KivRemoveSpiImpl(const command::KivRemoveCommandProperties& properties, KivRecordContext* context)
    : context_(KivSpiUtility::resolve_record_context(context, properties)),
      runtime_limit_(properties.get_runtime_limit()),
      run_until_(properties.get_run_until()) {
    copy_properties_to_point(properties, request_);
    // Applied after the copy, so where both set a value, the context's stays.
    KivSpiUtility::apply_record_context(context_.used, request_);
}

KivRemoveSpiImpl::~KivRemoveSpiImpl() {
    // Waits until a run in another thread has left, since it still uses the members that are about
    // to be destroyed.
    const std::lock_guard running(run_mutex_);
}

std::unique_ptr<KivRemoveSpiImpl> KivRemoveSpiImpl::create(const command::KivRemoveCommandProperties& properties,
                                                           KivRecordContext* context) {
    return zelt::_rt::translate_bad_alloc(kSource,
                                          [&] { return std::make_unique<KivRemoveSpiImpl>(properties, context); });
}

std::uint16_t KivRemoveSpiImpl::get_opseq() const {
    const Point* point = get_point();
    if (!point)
        throw ZeltIllegalStateException(kSource);
    return point->get_opseq();
}

void KivRemoveSpiImpl::execute() {
    const std::lock_guard running(run_mutex_);
    try {
        // `run_to_end` handles the failures of the run itself, so the handler below sees those of
        // `build_point`. They end up in `reason_` and are not thrown on.
        run_to_end(build_point(), &Point::run);
    } catch (...) {
        settle_failed_build();
    }
    finish();
}

void KivRemoveSpiImpl::prepare() {
    const std::lock_guard running(run_mutex_);
    try {
        build_point().prepare();
    } catch (...) {
        // Settled and finished before the exception goes on, so a failed preparation leaves an
        // exit record too. After a success `finish` is left to `execute_prepared`.
        settle_failed_build();
        finish();
        throw;
    }
}

void KivRemoveSpiImpl::execute_prepared() {
    const std::lock_guard running(run_mutex_);
    Point* point = get_point();
    // Tells whether a point was built at all.
    if (!point)
        throw ZeltIllegalStateException(kSource, "Transfer is not prepared yet.");
    run_to_end(*point, &Point::finish);
    finish();
}

bool KivRemoveSpiImpl::poll() {
    // Does not take `run_mutex_`, which a run holds to its end, so polling does not wait for it.
    // Before the point exists the answer is false.
    Point* point = get_point();
    return point && point->poll();
}

void KivRemoveSpiImpl::abort(Reason code, const KivAbortOptionsSpi& options) {
    // The point is called after `mutex_` is released. The pointer stays good because `point_` is
    // set once and kept as long as this object.
    if (Point* point = note_abort({code, to_node(options)}))
        point->abort(code, to_node(options));
}

void KivRemoveSpiImpl::stop(Reason code, const KivAbortOptionsSpi& options) {
    if (Point* point = note_abort({code, to_node(options)}))
        point->stop(code, to_node(options));
}

template <class Listener>
void KivRemoveSpiImpl::install_statistics(Listener*& slot, Listener* listener, const char* kind) {
    const std::lock_guard lock(mutex_);
    // `adapters_` is made from the callbacks when building starts, so a listener is accepted only
    // before that, even if the build fails later.
    if (adapters_)
        throw ZeltIllegalStateException(kSource, std::string("Already session is connected. So giving ") + kind +
                                                     " statistics listener is ignored.");
    slot = listener;
}

void KivRemoveSpiImpl::set_tcp_statistics_listener(stat::KivTcpStatisticsListener* listener) {
    install_statistics(callbacks_.tcp_statistics, listener, "TCP");
}

void KivRemoveSpiImpl::set_xarn_statistics_listener(stat::KivXarnStatisticsListener* listener) {
    install_statistics(callbacks_.xarn_statistics, listener, "Xarn");
}

void KivRemoveSpiImpl::set_ws_statistics_listener(stat::KivWsStatisticsListener* listener) {
    install_statistics(callbacks_.ws_statistics, listener, "WS");
}

void KivRemoveSpiImpl::set_application_statistics_listener(stat::KivApplicationStatisticsListener* listener) {
    install_statistics(callbacks_.application_statistics, listener, "application");
}

KivRemoveSpiImpl::Point* KivRemoveSpiImpl::get_point() const {
    const std::lock_guard lock(mutex_);
    return point_.get();
}

KivRemoveSpiImpl::Point* KivRemoveSpiImpl::note_abort(const AbortRequest& request) {
    // 0 would make an aborted remove a success.
    if (request.reason == reason::kNone)
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    const std::lock_guard lock(mutex_);
    // Only the first abort before the build is kept: of reasons 5 and then 7, 5 remains. Once the
    // point exists, nothing is noted and the caller passes the request on.
    if (!pending_abort_ && !point_)
        pending_abort_ = request;
    return point_.get();
}

std::optional<KivRemoveSpiImpl::AbortRequest> KivRemoveSpiImpl::get_pending_abort() const {
    const std::lock_guard lock(mutex_);
    // A request made through this object goes before a signal.
    if (pending_abort_)
        return pending_abort_;
    if (const Reason signalled = KivnEndPointUtility::abort_reason_for_signal(); signalled != reason::kNone)
        return AbortRequest{signalled};
    return std::nullopt;
}

void KivRemoveSpiImpl::throw_if_aborted() const {
    const std::optional<AbortRequest> request = get_pending_abort();
    if (!request)
        return;
    // There is no point at the first check in `build_point`, but there is one at the second, and
    // it must be stopped before the exception leaves it behind.
    if (Point* point = get_point())
        point->stop(request->reason, request->options);
    // Thrown as a `KivnException` so that `settle_failed_build` takes the reason from it and not
    // the general fallback.
    throw KivnException(kSource, _kiv::proto::KivpException(kSource, request->reason));
}

KivRemoveSpiImpl::Point& KivRemoveSpiImpl::build_point() {
    {
        // Also after a build that failed: a second run would remove files under the first one's outcome.
        const std::lock_guard lock(mutex_);
        if (adapters_)
            throw ZeltIllegalStateException(kSource, "Transfer is already prepared.");
        // Filling this in under the lock marks the run as begun and closes the door to new
        // listeners in one step.
        adapters_.emplace(callbacks_);
    }
    // The record is proved writable before anything can be removed.
    if (!write_target_records()) {
        record_refused_ = true;
        throw zelt::io::ZeltIOException(kSource, "The record could not be written, so the run has not begun.");
    }

    // Connecting and logging in can take minutes, and whoever gave up meanwhile expects nothing to be removed.
    throw_if_aborted();
    // Built without holding `mutex_`, so an abort can be noted while this is still connecting.
    auto built = Point::build_end_point(request_, adapters_->make_listeners(), adapters_->make_handlers());
    Point& point = *built;
    point.set_runtime_limit(runtime_limit_);
    point.set_run_until(run_until_);
    {
        const std::lock_guard lock(mutex_);
        // From here on `note_abort` returns the point and aborts reach it directly.
        point_ = std::move(built);
    }
    // Catches an abort noted during the build. Checking only before publication would miss one
    // that came in between.
    throw_if_aborted();
    check_signal_and_abort(point);
    return point;
}

bool KivRemoveSpiImpl::write_target_records() const {
    const zelt_output_target* record = context_.used.get_record_handle();
    const auto text_of = [this](const std::string& target) {
        return _kiv::driver::remove::interaction::printable(
            KivSpiUtility::target_text(request_.get_host(), request_.get_port(), target));
    };

    std::uint32_t index = 0;
    // Stays true with no targets or with an output listener, which gets the targets in place of
    // the record. One target is written as `TARGET a`, two as `TARGET0 a` and `TARGET1 b`. With
    // several, a failed line does not stop the next from being written, but the result stays
    // false.
    bool written = true;
    for (const std::string& target : request_.get_targets()) {
        if (auto* listener = adapters_->get_output_listener())
            listener->on_target(index, request_.get_host(), request_.get_port(), target);
        else if (request_.get_target_count() == 1)
            written = zelt_output_write(record, "TARGET %s", text_of(target).c_str());
        else
            written = zelt_output_write(record, "TARGET%u %s", index, text_of(target).c_str()) && written;
        ++index;
    }
    return written;
}

bool KivRemoveSpiImpl::has_lost_record() const noexcept {
    return zelt_output_has_failed(context_.used.get_record_handle());
}

void KivRemoveSpiImpl::run_to_end(Point& point, void (Point::*run)()) {
    try {
        (point.*run)();
        // Settled before the statistics are reported. If reporting throws after a successful run,
        // the reason is still open and the run becomes a failure; after a failed run the first
        // reason stays.
        settle(point.get_result_reason());
        KivSpiUtility::log_reason(reason_);
        point.report_statistics();
    } catch (...) {
        settle_failed_run();
    }
}

void KivRemoveSpiImpl::settle_failed_build() noexcept {
    try {
        // Rethrows the exception being handled to sort it by type, so this must be called from
        // inside a handler; elsewhere a bare throw ends the process.
        throw;
    } catch (const KivnException& failure) {
        return settle_from_exception(failure);
    } catch (const ZeltException& failure) {
        zelt::_rt::report_exception(kSource, "Building a point was failed. ", failure);
        // A target that the first request cannot carry is refused for what it is, before anything was removed.
        if (const auto* refusal = dynamic_cast<const _kiv::driver::KivdException*>(&failure);
            refusal && refusal->get_reason() != reason::kNone)
            return settle_with_fallback(refusal->get_reason());
    } catch (...) {
        report_current_exception(kSource);
    }
    // Reached by whatever gave no usable reason above, including a refusal whose reason is none.
    settle_with_fallback(reason::kEndPointFailed);
}

void KivRemoveSpiImpl::settle_failed_run() noexcept {
    try {
        throw;
    } catch (const KivnException& failure) {
        return settle_from_exception(failure);
    } catch (const std::exception& failure) {
        // Covers the runtime's exceptions that derive from `std::exception`; `KivnException` has
        // already gone its own way above.
        zelt_log_error(kSource, "Executing an application of KIV tool was failed. %s", failure.what());
    } catch (...) {
        report_current_exception(kSource);
    }
    settle_with_fallback(reason::kUnexpectedError);
}

void KivRemoveSpiImpl::settle_from_exception(const ZeltException& exception) noexcept {
    // The first reason stands, and later failures are mostly its consequences.
    if (reason_ != reason::kNone)
        return;
    try {
        const Reason given = KivSpiUtility::reason_from_exception(exception);
        Point* point = get_point();
        // An interrupted connect or prompt fails with a reason of its own, which is not why the run ended.
        const auto aborted = point ? std::nullopt : get_pending_abort();
        settle(aborted ? aborted->reason : given);
        // No result line may follow the last one.
        if (point)
            point->stop(reason_);
    } catch (...) {
        report_current_exception(kSource);
        settle(reason::kEndPointFailed);
    }
}

void KivRemoveSpiImpl::settle_with_fallback(Reason fallback) noexcept {
    if (reason_ != reason::kNone)
        return;
    try {
        // The point is asked first, with the fallback for when it has nothing better; `get_point`
        // may be null here.
        settle(KivSpiUtility::reason_from_point(get_point(), fallback));
    } catch (...) {
        report_current_exception(kSource);
        settle(fallback);
    }
    KivSpiUtility::log_reason(reason_);
}

void KivRemoveSpiImpl::settle(Reason code) noexcept {
    Reason none = reason::kNone;
    // An end point accounts for its own run.
    if (reason_.compare_exchange_strong(none, code) && !get_point())
        KivnEndPointUtility::record_failure_statistics(request_, code);
}

void KivRemoveSpiImpl::finish() noexcept {
    // A record that has lost a line, its last one too, tells less than happened: such a run cannot count as a success.
    const auto count_lost_record = [this] {
        if (has_lost_record())
            settle(reason::kApplicationAborted);
    };
    // Counted before the exit record, so the status written there includes lines lost so far, and
    // again after it, because the exit record can be lost as well. A run that already has a reason
    // keeps it.
    count_lost_record();
    KivSpiUtility::write_exit_record(context_.used, reason_, get_exit_status());
    count_lost_record();
    // Set last, when the reason and the exit record are done.
    finished_ = true;
}

}  // namespace kiv::_spi
