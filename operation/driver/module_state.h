#pragma once

#include <atomic>

namespace _kiv::driver {

enum class RunState { kInitial, kRunning, kPaused, kStopped };

/// How far one module of a driver has come. Its runner starts it, the manager stops it, and any thread may read it.
class KivdModuleState {
public:
    bool is_run_state_initial() const noexcept { return state_ == RunState::kInitial; }
    bool is_run_state_running() const noexcept { return state_ == RunState::kRunning; }
    bool is_run_state_paused() const noexcept { return state_ == RunState::kPaused; }
    bool is_run_state_stopped() const noexcept { return state_ == RunState::kStopped; }

    /// Only a running module can stop, and a stopped one stays so. Throws `KivdException` for any other course.
    void set_run_state(RunState state);

private:
    std::atomic<RunState> state_ = RunState::kInitial;
};

/// What one step of a module came to. The numbers appear in the log.
enum class PerformCode {
    kProgress = 0,
    kPaused = 2,
    kIdle = 17,
    kNotLoaded = 126,
    kFinished = 127,
    kAborted = 254,
};

}  // namespace _kiv::driver
