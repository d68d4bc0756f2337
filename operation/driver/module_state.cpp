#include "operation/driver/module_state.h"

#include "protocol/session/paths/driver_exception.h"

namespace _kiv::driver {
namespace {

constexpr char kSource[] = "_kiv::driver::KivdModuleState";

constexpr bool may_change(RunState from, RunState to) noexcept {
    using enum RunState;
    switch (to) {
    case kRunning: return from != kStopped;
    case kPaused: return from == kInitial || from == kRunning;
    case kStopped: return from == kRunning || from == kStopped;
    case kInitial: break;
    }
    return false;
}

}  // namespace

void KivdModuleState::set_run_state(RunState state) {
    RunState current = state_;
    do {
        if (!may_change(current, state))
            throw KivdException(kSource);
    } while (!state_.compare_exchange_weak(current, state));
}

}  // namespace _kiv::driver
