#pragma once

#include <atomic>
#include <cstdint>

#include "protocol/session/paths/driver_exception.h"

namespace _kiv::driver {

enum class RunState : std::uint8_t { kInitial, kRunning, kPaused, kStopped };

/// How far one module of a driver has got. Any thread may read or set it; whoever sees it stopped also sees all that
/// the module did before.
class KivdModuleState {
public:
    bool is_run_state_initial() const noexcept { return state_ == RunState::kInitial; }
    bool is_run_state_running() const noexcept { return state_ == RunState::kRunning; }
    bool is_run_state_paused() const noexcept { return state_ == RunState::kPaused; }
    bool is_run_state_stopped() const noexcept { return state_ == RunState::kStopped; }

    /// Throws `KivdException`, with nothing changed, for a step that a module cannot take.
    void set_run_state(RunState next) {
        RunState current = state_;
        do {
            if (!can_move(current, next))
                throw KivdException("_kiv::driver::KivdModuleState");
        } while (!state_.compare_exchange_weak(current, next));
    }

private:
    static constexpr bool can_move(RunState from, RunState to) noexcept {
        switch (to) {
        case RunState::kInitial: return false;
        case RunState::kRunning: return from != RunState::kStopped;
        case RunState::kPaused: return from == RunState::kInitial || from == RunState::kRunning;
        case RunState::kStopped: return from == RunState::kRunning || from == RunState::kStopped;
        }
        return false;
    }

    std::atomic<RunState> state_ = RunState::kInitial;
};

}  // namespace _kiv::driver
