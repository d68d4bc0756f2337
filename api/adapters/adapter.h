#pragma once

#include <memory>

#include "kiv/exception.h"

namespace kiv::_mod {

/// Implements interfaces of the layers below by calling an object of the application's, which it borrows. Around null
/// it does nothing. It has no state of its own, so any number of threads may call it.
template <zelt::_rt::TypeText Name, class Self, class Public, class... Internal>
class Adapter : public Internal... {
public:
    explicit Adapter(Public* target) noexcept : target_(target) {}

    static std::unique_ptr<Self> create(Public* target) {
        return zelt::_rt::translate_bad_alloc(kSource, [target] { return std::make_unique<Self>(target); });
    }

protected:
    static constexpr const char* kSource = Name.text;

    /// Fills an `Event` from the values, and hands it to one of the listener's operations.
    template <class Event, class Operation, class... Values>
    void raise(Operation operation, const Values&... values) const {
        if (!target_)
            return;
        Event event;
        event.set(values...);
        (target_->*operation)(event);
    }

    Public* const target_;
};

}  // namespace kiv::_mod
