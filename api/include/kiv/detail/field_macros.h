// The patterns that the public value classes follow, as macros that live only as long as the header that uses them:
// a header includes this file after its other includes, and kiv/detail/field_macros_end.h at its end. Every accessor's
// name is written out where it is declared, so that it can be searched for. A macro is written in a public section,
// keeps its field protected, and leaves the class public again.
//
// No include guard: each header that uses the macros defines them anew.

#include "kiv/fields.h"

// clang-format off

/// A value that only the library, or a setter of several values, writes. The last argument is its default.
#define KIV_READING(Type, get, field, ...)                                                      \
protected:                                                                                      \
    Type field{__VA_ARGS__};                                                                    \
public:                                                                                         \
    ::kiv::_prop::Result<Type> get() const noexcept { return field; }

/// A value that is stored as it is given.
#define KIV_VALUE(Type, get, set, field, ...)                                                   \
    KIV_READING(Type, get, field, __VA_ARGS__)                                                  \
    void set(Type value) { field = std::move(value); }

/// A code that `is_valid` must accept. The class has a `kSource`, for this macro and the next.
#define KIV_CODE(get, set, is_valid, field, initial)                                            \
    KIV_READING(std::int32_t, get, field, initial)                                              \
    void set(std::int32_t code) { field = ::kiv::_prop::checked(kSource, is_valid, code); }

/// Paths in the order of adding, duplicates included.
#define KIV_PATHS(add, get_count, get_at, field)                                                \
protected:                                                                                      \
    std::vector<std::string> field;                                                             \
public:                                                                                         \
    void add(std::string path) { field.push_back(std::move(path)); }                            \
    std::uint32_t get_count() const noexcept { return ::kiv::_prop::count_of(field); }          \
    const std::string& get_at(std::uint32_t index) const {                                      \
        return ::kiv::_prop::entry_at(kSource, field, index);                                   \
    }

/// Values that are known by number, as in `set_switch<3>(true)`. A number out of range does not compile. It ends in a
/// declaration, so that the semicolon after it is no empty one, which a pedantic compiler of the application rejects.
#define KIV_NUMBERED(Type, count, get_one, set_one, field, ...)                                 \
protected:                                                                                      \
    std::array<Type, count> field{__VA_ARGS__};                                                 \
public:                                                                                         \
    template <std::size_t Number>                                                               \
    ::kiv::_prop::Result<Type> get_one() const noexcept { return std::get<Number>(field); }     \
    template <std::size_t Number>                                                               \
    void set_one(Type value) { std::get<Number>(field) = std::move(value); }                    \
    static_assert((count) > 0, "a numbered value needs one number at least")

// clang-format on
