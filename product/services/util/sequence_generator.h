#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

namespace _kiv::util {

/// Hands out numbers made of fixed prefix bits and a counter that runs from 1 to a maximum and round again. Any thread
/// may use it.
class KivuSequenceGenerator {
public:
    KivuSequenceGenerator() = default;
    KivuSequenceGenerator(std::uint32_t maximum, std::uint32_t prefix) : state_{maximum, prefix, 1} {}
    KivuSequenceGenerator(const KivuSequenceGenerator& other) : state_(other.get_state()) {}
    virtual ~KivuSequenceGenerator() = default;

    virtual std::unique_ptr<KivuSequenceGenerator> clone() const {
        return std::make_unique<KivuSequenceGenerator>(*this);
    }
    void assign(const KivuSequenceGenerator& other) { set_state(other.get_state()); }
    void configure(std::uint32_t maximum, std::uint32_t prefix) { set_state({maximum, prefix, 1}); }
    void reset() { set_state({0, 0, 0}); }

    /// The counter starts again where it would run into the prefix; `ZeltIllegalStateException` when 1 does.
    std::uint32_t next();

private:
    struct State {
        std::uint32_t maximum = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t prefix = 0;
        std::uint32_t counter = 1;
    };

    State get_state() const;
    void set_state(State state);

    mutable std::mutex mutex_;
    State state_;
};

}  // namespace _kiv::util
