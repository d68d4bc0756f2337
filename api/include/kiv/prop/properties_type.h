#pragma once

// Each set of settings is listed once, in a class named `...Values`. The value class, the command's properties and the
// terminal's properties all offer the set by deriving from that class.

#include <memory>
#include <utility>

#include "kiv/exception.h"

namespace kiv::_prop {

/// What every concrete properties class has: `create`, `clone` and the copying operations. A copy equals its source.
/// `Self` is the class that derives from this one, and `Root` declares `clone`.
template <zelt::_rt::TypeText Name, class Self, class Root, class Values>
class PropertiesType : public Root, public Values {
    using Clone = decltype(std::declval<const Root&>().clone());

public:
    static std::unique_ptr<Self> create() {
        return zelt::_rt::translate_bad_alloc(Name.text, [] { return std::make_unique<Self>(); });
    }
    Clone clone() const override {
        return zelt::_rt::translate_bad_alloc(
            Name.text, [this] { return std::make_unique<Self>(static_cast<const Self&>(*this)); });
    }

    void assign(const Self& other) { copy_values(other); }
    Self& copy_values(const Self& other) { return static_cast<Self&>(*this) = other; }
};

/// The properties of an operation within another one. It owns a clone of them, and so does each copy of it.
template <zelt::_rt::TypeText Name, class Properties>
class Nested {
public:
    Nested() = default;
    Nested(const Nested& other) : held_(other.held_ ? other.held_->clone() : nullptr) {}
    // By value: the source may be a part of what is held now.
    Nested& operator=(Nested other) noexcept {
        held_.swap(other.held_);
        return *this;
    }

    /// Throws `ZeltIllegalStateException` when nothing is held.
    const Properties& get() const {
        if (!held_)
            throw zelt::_rt::ZeltIllegalStateException(Name.text);
        return *held_;
    }
    void set(const Properties& properties) { held_ = properties.clone(); }
    void clear() noexcept { held_.reset(); }

private:
    std::unique_ptr<Properties> held_;
};

}  // namespace kiv::_prop
