#include "operation/driver/runner.h"

#include <string>

#include "protocol/base/exception.h"
#include "protocol/filters/session_thread.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver {
namespace {

using zelt::_rt::report_current_exception;
using zelt::_rt::ZeltException;

constexpr char kSource[] = "_kiv::driver::KivdRunner";

Reason reason_of(const std::exception& exception) noexcept {
    Reason carried = reason::kNone;
    if (typeid(exception) == typeid(KivdException))
        carried = static_cast<const KivdException&>(exception).get_reason();
    else if (typeid(exception) == typeid(proto::KivpException))
        carried = static_cast<const proto::KivpException&>(exception).get_reason();
    return carried != reason::kNone ? carried : reason::kInternalError;
}

}  // namespace

KivdRunner::KivdRunner(KivdManager& manager, const Module& module) : manager_(manager), module_(module) {
    manager_.add_runner(wakeup_);
}

KivdRunner::~KivdRunner() {
    thread_.teardown();
    manager_.remove_runner(wakeup_);
}

void KivdRunner::start() {
    try {
        thread_.start(*this, std::string(module_.name) + "_thread");
    } catch (...) {
        report_current_exception(module_.name);
        abort_with_reason(reason::kEndPointFailed);
        phase_ = Phase::kDone;
    }
}

void KivdRunner::stop() {
    thread_.stop();
    wake();
}

void KivdRunner::run() {
    zelt_log_debug(module_.name, "run ...");
    phase_ = Phase::kRunning;
    try {
        loop();
    } catch (const std::exception& exception) {
        fail(exception);
    } catch (...) {
        report_current_exception(module_.name);
        abort_with_reason(reason::kInternalError);
    }
    phase_ = Phase::kDone;
    zelt_log_debug(module_.name, "run done.");
}

void KivdRunner::loop() {
    proto::filter::IdleWait idle;
    while (!is_stop_requested()) {
        const PerformCode code = perform();
        if (code == PerformCode::kFinished || code == PerformCode::kAborted)
            return;
        if (code == PerformCode::kProgress) {
            idle.reset();
            continue;
        }
        wakeup_.wait_for(idle.next());
    }
}

PerformCode KivdRunner::perform() {
    if (!manager_.is_loaded())
        return PerformCode::kNotLoaded;
    if (state_.is_run_state_initial())
        state_.set_run_state(RunState::kRunning);
    if (is_aborted())
        return finish(PerformCode::kAborted);
    if (state_.is_run_state_paused())
        return PerformCode::kPaused;

    try {
        return step();
    } catch (const zelt::_rt::ZeltSecurityException& denial) {
        if (abort_with_reason(reason::kPermissionDenied))
            zelt_log_info(module_.name, "%s (%s).", module_.security_message, denial.what());
        return PerformCode::kProgress;
    }
}

PerformCode KivdRunner::finish(PerformCode code) {
    if (state_.is_run_state_paused())
        state_.set_run_state(RunState::kRunning);
    if (!manager_.on_module_finished(module_.number, code, state_))
        on_finished_unannounced();
    manager_.wake_runners();
    return code;
}

void KivdRunner::fail(const std::exception& exception) noexcept {
    if (!on_perform_exception(exception)) {
        if (!is_aborted())
            zelt_log_warn(module_.name,
                          "Performing abort was not applied, but evaluation of being aborted is no : %s, %s",
                          module_.name, exception.what());
        return;
    }
    const auto* own = dynamic_cast<const ZeltException*>(&exception);
    if (zelt_log_get_level() <= zelt::_std::LogLevel::kDebug)
        zelt_log_debug(module_.name, "%s,  %s", module_.name, exception.what());
    else
        zelt_log_info(module_.name, "%s,  %s", module_.name, own ? own->get_full_message().c_str() : exception.what());
}

bool KivdRunner::on_perform_exception(const std::exception& exception) noexcept {
    return abort_with_reason(reason_of(exception));
}

bool KivdRunner::abort_with_reason(Reason reason) noexcept {
    try {
        return manager_.abort(reason);
    } catch (...) {
        report_current_exception(kSource);
        return false;
    }
}

}  // namespace _kiv::driver
