#include "product/services/thread_manager.h"

#include <unistd.h>

#include <utility>

#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::util {
namespace {

using zelt::_rt::report_current_exception;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltThread;

constexpr char kSource[] = "_kiv::util::KivuThreadManager";

}  // namespace

KivuThreadManager::~KivuThreadManager() {
    request_stop();
    if (!try_join())
        return;
    zelt_log_warn(kSource, "Unexpected hang up might happen on a process during a thread joining (pid=%d, thread=%s).",
                  getpid(), name_.c_str());
    join_thread();
}

void KivuThreadManager::start(zelt::_rt::ZeltRunnable& runnable, std::string name) {
    zelt_log_debug(kSource, "start (%p, %s) ...", static_cast<void*>(this), name.c_str());

    // The thread starts under the mutex: a join must never find a thread object that has no thread yet.
    const std::lock_guard lock(mutex_);
    if (thread_)
        throw ZeltIllegalStateException(kSource);
    thread_ = ZeltThread::create(runnable, name);
    name_ = std::move(name);
    thread_->start();
    zelt_log_debug(kSource, "start done (%p, %s).", static_cast<void*>(this), name_.c_str());
}

void KivuThreadManager::stop() {
    log_step("stop", Edge::kBegin);
    request_stop();
    log_step("stop", Edge::kEnd);
}

void KivuThreadManager::join() {
    log_step("join", Edge::kBegin);
    if (try_join())
        join_thread();
    log_step("join", Edge::kEnd);
}

void KivuThreadManager::teardown() {
    log_step("teardown", Edge::kBegin);
    request_stop();
    if (try_join())
        join_thread();
    log_step("teardown", Edge::kEnd);
}

bool KivuThreadManager::sleep_for(std::chrono::nanoseconds duration) const {
    std::mutex mutex;
    std::condition_variable_any never_notified;
    std::unique_lock lock(mutex);
    wait_for(never_notified, lock, duration, [] { return false; });
    return !is_stop_requested();
}

void KivuThreadManager::request_stop() {
    if (const std::lock_guard lock(mutex_); !thread_ || finished_)
        return;
    // Outside the mutex, since the callbacks take the locks of the waits that they end.
    stop_source_.request_stop();
}

bool KivuThreadManager::try_join() {
    std::unique_lock lock(mutex_);
    if (thread_ && !finished_ && !_is_myself()) {
        if (!std::exchange(joining_, true))
            return true;
        joined_.wait(lock, [this] { return finished_; });
    }
    zelt_log_debug(kSource, "try_join no join (%p, %d, %d, %s)", static_cast<void*>(this), joining_, finished_,
                   name_.c_str());
    return false;
}

bool KivuThreadManager::_is_myself() const {
    try {
        if (&zelt::_rt::zelt_current_thread() != thread_.get())
            return false;
        zelt_log_debug(kSource, "_is_myself skipped [myself] (%p).", static_cast<const void*>(this));
        return true;
    } catch (...) {
        report_current_exception(kSource);
        zelt_log_warn(kSource, "Checking if a caller to join is myself was failed (pid=%d, thread=%s).", getpid(),
                      name_.c_str());
        return false;
    }
}

void KivuThreadManager::join_thread() {
    try {
        thread_->join();
    } catch (const ZeltException& failure) {
        zelt_log_warn(kSource, "Joining a thread of %s was failed.%s", name_.c_str(), failure.what());
    } catch (...) {
        report_current_exception(kSource);
    }

    const std::lock_guard lock(mutex_);
    joining_ = false;
    finished_ = true;
    joined_.notify_all();
    zelt_log_debug(kSource, "join joined (%p, %s).", static_cast<void*>(this), name_.c_str());
}

void KivuThreadManager::log_step(const char* step, Edge edge) const {
    const std::lock_guard lock(mutex_);
    zelt_log_debug(kSource, edge == Edge::kBegin ? "%s (%p, %s) ..." : "%s done (%p, %s).", step,
                   static_cast<const void*>(this), name_.c_str());
}

}  // namespace _kiv::util
