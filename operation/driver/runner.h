#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

#include "operation/driver/manager.h"
#include "product/services/thread_manager.h"

namespace _kiv::driver {

/// One module of a driver, and the thread that repeats its step. Whatever a step throws aborts the operation. The
/// driver owns its runners, declares them after the manager, and calls `stop` and `join` before it destroys them.
class KivdRunner : public zelt::_rt::ZeltRunnable {
public:
    struct Module {
        /// The qualified class name, for the log and the thread.
        const char* name;
        std::uint8_t number;
        /// Logged before the exception's text: "You have a security error during ...".
        const char* security_message;
    };

    ~KivdRunner() override;

    /// A thread that cannot be started aborts the operation.
    void start();
    /// Takes effect before the next step.
    void stop();
    void join() { thread_.join(); }
    bool is_running() const noexcept { return phase_ == Phase::kRunning; }
    bool is_done() const noexcept { return phase_ == Phase::kDone; }

    /// An idle runner looks again at once after this; otherwise ever more rarely, in the end every 64 ms. Give the
    /// wake-up to the queues that feed it.
    void wake() noexcept { wakeup_.notify(); }
    zelt::Wakeup& get_wakeup() noexcept { return wakeup_; }

    KivdModuleState& get_module_state() noexcept { return state_; }
    const KivdModuleState& get_module_state() const noexcept { return state_; }

    /// The module's step, unless the manager is not loaded, the operation is aborted or the module is paused.
    PerformCode perform();
    void run() final;

protected:
    KivdRunner(KivdManager& manager, const Module& module);

    /// Does a bounded amount of work and answers `kProgress`, `kIdle`, or `finish()`. A step that goes through many
    /// files asks `is_aborted` before each thing that cannot be undone.
    virtual PerformCode step() = 0;
    /// Reports the module's end to the manager, then wakes the other runners.
    PerformCode finish(PerformCode code = PerformCode::kFinished);
    /// Called by `finish` when the manager's `on_module_finished` has answered false.
    virtual void on_finished_unannounced() {}

    bool is_aborted() const noexcept { return manager_.is_aborted(); }
    bool is_stop_requested() const noexcept { return thread_.is_stop_requested(); }
    /// True when this was the first abort. A failure of the abort itself is logged, and gives false.
    bool abort_with_reason(Reason reason) noexcept;
    /// The same with the reason that a driver or protocol exception carries, or else `kInternalError`.
    bool on_perform_exception(const std::exception& exception) noexcept;

private:
    enum class Phase : std::uint8_t { kCreated, kRunning, kDone };

    void loop();
    void fail(const std::exception& exception) noexcept;

    KivdManager& manager_;
    const Module module_;
    KivdModuleState state_;
    std::atomic<Phase> phase_ = Phase::kCreated;
    zelt::Wakeup wakeup_;
    util::KivuThreadManager thread_;
};

}  // namespace _kiv::driver
