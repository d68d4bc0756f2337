#pragma once

// What the public value classes share. The accessors themselves are written by the macros of kiv/detail/field_macros.h.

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
