#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

namespace _kiv::util {

/// Hands out numbers made of fixed prefix bits and a counter that runs from 1 to a maximum and round again. Any number
/// of threads may take numbers at once, without a lock: the walk and the remover take one for nearly every file. It is
/// set up (constructed, assigned, configured or reset) before other threads use it.
class KivuSequenceGenerator {
public:
    KivuSequenceGenerator() = default;
    KivuSequenceGenerator(std::uint32_t maximum, std::uint32_t prefix)
        : maximum_(maximum), prefix_(prefix), counter_(1) {}
    KivuSequenceGenerator(const KivuSequenceGenerator& other)
        : maximum_(other.maximum_), prefix_(other.prefix_), counter_(other.counter_.load(std::memory_order_relaxed)) {}
    KivuSequenceGenerator& operator=(const KivuSequenceGenerator&) = delete;
    virtual ~KivuSequenceGenerator() = default;

    virtual std::unique_ptr<KivuSequenceGenerator> clone() const {
        return std::make_unique<KivuSequenceGenerator>(*this);
    }
    void assign(const KivuSequenceGenerator& other) {
        set_state(other.maximum_, other.prefix_, other.counter_.load(std::memory_order_relaxed));
    }
    void configure(std::uint32_t maximum, std::uint32_t prefix) { set_state(maximum, prefix, 1); }
    void reset() { set_state(0, 0, 0); }

    /// The counter starts again where it would run into the prefix; `ZeltIllegalStateException` when 1 does.
    std::uint32_t next();

private:
    void set_state(std::uint32_t maximum, std::uint32_t prefix, std::uint32_t counter) noexcept {
        maximum_ = maximum;
        prefix_ = prefix;
        counter_.store(counter, std::memory_order_relaxed);
    }

    std::uint32_t maximum_ = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t prefix_ = 0;
    /// The next number's counter part. Only its own value matters to those that take numbers, so no order is needed.
    std::atomic<std::uint32_t> counter_ = 1;
};

}  // namespace _kiv::util
