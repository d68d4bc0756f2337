#include "product/services/util/sequence_generator.h"

#include "runtime/core/exception.h"

namespace _kiv::util {
namespace {

constexpr char kSource[] = "_kiv::util::KivuSequenceGenerator";

}  // namespace

std::uint32_t KivuSequenceGenerator::next() {
    const std::lock_guard lock(mutex_);
    const std::uint32_t counter = (state_.counter & state_.prefix) == 0 ? state_.counter : 1;
    if ((counter & state_.prefix) != 0)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    state_.counter = counter < state_.maximum ? counter + 1 : 1;
    return state_.prefix | counter;
}

KivuSequenceGenerator::State KivuSequenceGenerator::get_state() const {
    const std::lock_guard lock(mutex_);
    return state_;
}

void KivuSequenceGenerator::set_state(State state) {
    const std::lock_guard lock(mutex_);
    state_ = state;
}

}  // namespace _kiv::util
