#include "product/services/util/sequence_generator.h"

#include "runtime/core/exception.h"

namespace _kiv::util {
namespace {

constexpr char kSource[] = "_kiv::util::KivuSequenceGenerator";

}  // namespace

std::uint32_t KivuSequenceGenerator::next() {
    std::uint32_t current = counter_.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint32_t counter = (current & prefix_) == 0 ? current : 1;
        if ((counter & prefix_) != 0)
            throw zelt::_rt::ZeltIllegalStateException(kSource);
        const std::uint32_t following = counter < maximum_ ? counter + 1 : 1;
        // A failed exchange has read what another thread left, and tries again from there.
        if (counter_.compare_exchange_weak(current, following, std::memory_order_relaxed))
            return prefix_ | counter;
    }
}

}  // namespace _kiv::util
