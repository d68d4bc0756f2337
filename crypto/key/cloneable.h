#pragma once

#include <memory>
#include <typeinfo>

namespace zelt::security {

/// Makes `Self` a class of a tree whose root has a virtual `duplicate`: it takes the constructors of `Base` and gets a
/// `clone` that keeps the dynamic type and returns the static one.
template <class Self, class Base>
class Cloneable : public Base {
public:
    using Base::Base;

    std::unique_ptr<Self> clone() const { return std::unique_ptr<Self>(static_cast<Self*>(duplicate().release())); }

protected:
    std::unique_ptr<typename Base::Root> duplicate() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
};

/// The class of a key or specification says how its bytes are encoded, and a derived class may encode them otherwise.
template <class... Classes, class Object>
bool is_exactly(const Object& object) noexcept {
    return (... || (typeid(object) == typeid(Classes)));
}

}  // namespace zelt::security
