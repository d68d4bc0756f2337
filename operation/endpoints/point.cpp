#include "operation/endpoints/point.h"

#include "runtime/core/std/local_time.h"
#include "runtime/core/std/log.h"

namespace _kiv::node {
namespace {

using std::chrono::microseconds;

constexpr char kSource[] = "_kiv::node::KivnPoint";

}  // namespace

void KivnPoint::abort_once(Reason reason) {
    if (!aborted_once_.exchange(true))
        abort(reason);
}

void KivnPoint::set_statistics_parameters(const util::KivuStatisticsRecorderParameters& parameters) {
    statistics_parameters_ = parameters.clone();
}

void KivnPoint::set_runtime_limit(std::chrono::seconds limit) {
    const auto seconds = static_cast<int>(limit.count());
    runtime_limit_.reset();
    if (limit.count() >= 0)
        runtime_limit_ = limit;
    zelt_log_debug(kSource, "set_runtime_limit done %lld (%d secs)",
                   static_cast<long long>(runtime_limit_ ? runtime_limit_->count() : seconds), seconds);
}

void KivnPoint::check_run_until() {
    if (take_expiry())
        stop(reason::kApplicationAborted);
}

bool KivnPoint::take_expiry() {
    if (run_until_)
        return take_calendar_expiry();
    if (!runtime_limit_ || get_elapsed() < *runtime_limit_)
        return false;
    runtime_limit_.reset();
    return true;
}

bool KivnPoint::take_calendar_expiry() {
    const std::tm until = *run_until_;
    const std::time_t end = zelt_mktime(until);
    const std::time_t now = std::time(nullptr);
    if (end == -1)
        return false;

    if (now >= end) {
        run_until_.reset();
        return true;
    }
    if (now != last_checked_) {
        zelt_log_debug(kSource, "check_run_until update_last_checked (%lld < %lld (%d/%d/%d %d:%d:%d)).",
                       static_cast<long long>(now), static_cast<long long>(end), until.tm_year + 1900, until.tm_mon + 1,
                       until.tm_mday, until.tm_hour, until.tm_min, until.tm_sec);
        last_checked_ = now;
    }
    return false;
}

void KivnPoint::set_local_reason(Reason reason) noexcept {
    Reason none = reason::kNone;
    local_reason_.compare_exchange_strong(none, reason);
}

bool KivnPoint::print_statistics(KivnPointStatistics& statistics) const noexcept {
    if (!zelt_ilog_is_enabled())
        return false;
    try {
        collect_statistics(statistics);
        statistics.print();
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
    return true;
}

microseconds KivnPoint::get_elapsed() const noexcept {
    return std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - started_);
}

}  // namespace _kiv::node
