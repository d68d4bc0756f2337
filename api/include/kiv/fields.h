#pragma once

// The patterns that the public value classes follow. Every accessor's name is written out where it is declared, so that
// it can be searched for. A macro leaves the class in its protected section.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kiv/exception.h"

namespace kiv::_prop {

/// How a getter hands out a value.
template <class T>
using Result = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

template <class T>
Result<T> entry_at(zelt::_rt::Origin origin, const std::vector<T>& list, std::uint32_t index) {
    if (index >= list.size())
        throw zelt::_rt::ZeltIllegalArgumentException(origin);
    return list[index];
}

template <class T>
std::uint32_t count_of(const std::vector<T>& list) noexcept {
    return static_cast<std::uint32_t>(list.size());
}

/// Returns the value when it is valid, and refuses it otherwise.
inline std::int32_t checked(zelt::_rt::Origin origin, bool (*is_valid)(std::int32_t), std::int32_t value) {
    if (!is_valid(value))
        throw zelt::_rt::ZeltIllegalArgumentException(origin);
    return value;
}

template <class... Fields>
void set_to_zero(Fields&... fields) noexcept {
    ((fields = {}), ...);
}

/// A password, overwritten when it is replaced or destroyed.
class WipedText {
public:
    WipedText() = default;
    explicit WipedText(std::string_view text) : text_(text) {}
    WipedText(const WipedText&) = default;
    WipedText& operator=(const WipedText& other);
    ~WipedText();

    const std::string& get() const noexcept { return text_; }

private:
    std::string text_;
};

}  // namespace kiv::_prop

// clang-format off

/// A value that only the library, or a setter of several values, writes. The last argument is its default.
#define KIV_READING(Type, get, field, ...)                                                      \
public:                                                                                         \
    ::kiv::_prop::Result<Type> get() const noexcept { return field; }                           \
protected:                                                                                      \
    Type field{__VA_ARGS__}

/// A value that is stored as it is given.
#define KIV_VALUE(Type, get, set, field, ...)                                                   \
public:                                                                                         \
    void set(Type value) { field = std::move(value); }                                          \
    KIV_READING(Type, get, field, __VA_ARGS__)

/// A code that `is_valid` must accept. The class has a `kSource`, for this macro and the next.
#define KIV_CODE(get, set, is_valid, field, initial)                                            \
public:                                                                                         \
    void set(std::int32_t code) { field = ::kiv::_prop::checked(kSource, is_valid, code); }     \
    KIV_READING(std::int32_t, get, field, initial)

/// Paths in the order of adding, duplicates included.
#define KIV_PATHS(add, get_count, get_at, field)                                                \
public:                                                                                         \
    void add(std::string path) { field.push_back(std::move(path)); }                            \
    std::uint32_t get_count() const noexcept { return ::kiv::_prop::count_of(field); }          \
    const std::string& get_at(std::uint32_t index) const {                                      \
        return ::kiv::_prop::entry_at(kSource, field, index);                                   \
    }                                                                                           \
protected:                                                                                      \
    std::vector<std::string> field

/// Values that are known by number, as in `set_switch<3>(true)`. A number out of range does not compile.
#define KIV_NUMBERED(Type, count, get_one, set_one, field, ...)                                 \
public:                                                                                         \
    template <std::size_t Number>                                                               \
    ::kiv::_prop::Result<Type> get_one() const noexcept { return std::get<Number>(field); }     \
    template <std::size_t Number>                                                               \
    void set_one(Type value) { std::get<Number>(field) = std::move(value); }                    \
protected:                                                                                      \
    std::array<Type, count> field{__VA_ARGS__}

// clang-format on
