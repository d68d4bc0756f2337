#pragma once

// The few patterns that nearly all accessors of the wire structures follow. Every name is written out where it is
// declared, so that it can be searched for.

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "protocol/codec/members.h"

namespace _kiv::proto::msg::_struct {

template <std::unsigned_integral T>
constexpr bool has_bits(T field, std::type_identity_t<T> bits) noexcept {
    return (field & bits) == bits;
}

template <std::unsigned_integral T>
constexpr void set_bits(T& field, std::type_identity_t<T> bits, bool on = true) noexcept {
    field = static_cast<T>(on ? field | bits : field & ~bits);
}

template <std::unsigned_integral T>
constexpr void clear_bits(T& field, std::type_identity_t<T> bits) noexcept {
    set_bits(field, bits, false);
}

// clang-format off

/// A number that is loaded and stored as it is.
#define KIV_FIELD(Type, get, set, field)                                              \
    Type get() const noexcept { return field; }                                       \
    void set(Type value) noexcept { field = value; }

/// A set of bits. `has` is true when all the given bits are set.
#define KIV_BITS(Type, has, add, remove, field)                                       \
    bool has(Type bits) const noexcept { return has_bits(field, bits); }              \
    void add(Type bits) noexcept { set_bits(field, bits); }                           \
    void remove(Type bits) noexcept { clear_bits(field, bits); }

/// A byte string and its length. The view lasts until the string is set again or its owner dies.
#define KIV_STRING(get, get_length, field)                                            \
    ::zelt::ByteView get() const noexcept { return field; }                           \
    std::size_t get_length() const noexcept { return field.size(); }

/// Whether an optional member is there, and its removal.
#define KIV_MEMBER(has, remove, member)                                               \
    bool has() const noexcept { return find_member(member) != nullptr; }              \
    void remove() noexcept { member.reset(); }

/// Asks a member; an absent one answers 0, false or an empty view.
#define KIV_GET(name, member, operation)                                              \
    auto name() const {                                                               \
        const auto* found = find_member(member);                                      \
        return found ? found->operation() : decltype(found->operation()){};           \
    }
#define KIV_TEST(name, member, operation, Type)                                       \
    bool name(Type value) const {                                                     \
        const auto* found = find_member(member);                                      \
        return found && found->operation(value);                                      \
    }

/// Changes a member, creating it first when it is absent.
#define KIV_DO(name, member, operation)                                               \
    void name() { ensure_member(member).operation(); }
#define KIV_SET(name, member, operation, Type)                                        \
    void name(Type value) { ensure_member(member).operation(value); }
#define KIV_SET_TYPED(name, member, operation)                                        \
    void name(std::uint8_t type, ::zelt::ByteView bytes) { ensure_member(member).operation(type, bytes); }

// clang-format on

/// The flags byte that most structures have.
class FlagByte {
public:
    KIV_FIELD(std::uint8_t, get_flags, set_flags, flags_);
    KIV_BITS(std::uint8_t, has_flags, add_flags, remove_flags, flags_);

protected:
    std::uint8_t flags_ = 0;
};

}  // namespace _kiv::proto::msg::_struct
