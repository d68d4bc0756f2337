#pragma once

#include "runtime/core/exception.h"

namespace _kiv::driver {

/// What a pointer or an optional holds. Throws `ZeltIllegalStateException` for what has not been wired, or not yet.
template <class Holder>
auto& require(zelt::_rt::Origin origin, const Holder& holder) {
    if (!holder)
        throw zelt::_rt::ZeltIllegalStateException(origin);
    return *holder;
}

}  // namespace _kiv::driver
