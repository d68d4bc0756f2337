#pragma once

// Byte text: nothing here interprets multi-byte characters, and letter case is ASCII's whatever the locale.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/core/bytes.h"

namespace zelt::_rt {

/// `printf` into a string. Numbers have a decimal point whatever the process's locale.
[[gnu::format(printf, 1, 2)]] std::string format_text(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string vformat_text(const char* format, std::va_list arguments);

/// Integers in decimal, floating-point numbers with six decimals.
template <class Number>
requires std::is_arithmetic_v<Number> std::string zelt_to_string(Number number) {
    if constexpr (std::is_floating_point_v<Number>)
        return format_text("%Lf", static_cast<long double>(number));
    else
        return std::to_string(number);
}

/// Two lower-case digits a byte.
std::string zelt_hex_dump(ByteView bytes);

constexpr char to_upper(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char to_lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

int zelt_strcasecmp(std::string_view left, std::string_view right) noexcept;
int zelt_strncasecmp(std::string_view left, std::string_view right, std::size_t count) noexcept;
/// Where `part` first occurs in `text` without regard to case; null when it does not.
const char* zelt_strcasestr(std::string_view text, std::string_view part) noexcept;

inline bool equals_ignore_case(std::string_view left, std::string_view right) noexcept {
    return left.size() == right.size() && zelt_strcasecmp(left, right) == 0;
}
inline bool starts_with_ignore_case(std::string_view text, std::string_view prefix) noexcept {
    return equals_ignore_case(text.substr(0, prefix.size()), prefix);
}

// Replacement in place. Each returns how many occurrences it replaced; an empty `search` occurs nowhere.
std::size_t zelt_replace_first(std::string& text, std::string_view search, std::string_view replacement);
std::size_t zelt_replace_last(std::string& text, std::string_view search, std::string_view replacement);
std::size_t zelt_replace_prefix(std::string& text, std::string_view search, std::string_view replacement);
std::size_t zelt_replace_suffix(std::string& text, std::string_view search, std::string_view replacement);
std::size_t zelt_replace_all(std::string& text, std::string_view search, std::string_view replacement);

/// Turns a peer's path separator into ours.
void zelt_replace_char_by_slash(std::string& text, char separator) noexcept;
/// The text without a leading "./"; "./" itself stays.
std::string_view zelt_strip_dot_slash(std::string_view text) noexcept;
/// The text without the blanks at its ends. Tabs stay.
std::string_view zelt_trim(std::string_view text) noexcept;
/// Cuts the text at its first CR or LF and tells whether there was one.
bool zelt_chomp(std::string& text);
/// Right-aligns the text to `width`.
void zelt_pad_left(std::string& text, std::size_t width, char fill);
/// Overwrites every character with NUL and keeps the length.
void zelt_string_wipe(std::string& text) noexcept;

/// Takes the next field off `cursor`, empty ones included; false at the end. A final delimiter opens no field.
bool zelt_strsep_any(std::string_view& cursor, std::string_view delimiters, std::string_view& field) noexcept;

// Bounded copies: 0, or EINVAL with nothing copied when the destination is too small.
int zelt_strcpy_s(std::span<char> destination, std::string_view source) noexcept;
int zelt_strncpy_s(std::span<char> destination, std::string_view source, std::size_t count) noexcept;

// Lenient number parsing: the number at the start of the text, 0 when there is none.
long zelt_atoi(const std::string& text) noexcept;
long long zelt_atoll(const std::string& text) noexcept;
std::uint32_t zelt_hex32_to_uint(const std::string& text) noexcept;

struct LineStatus {
    bool read = false;          ///< Something was read.
    bool end_or_error = false;  ///< The stream has nothing more to give.
};

/// Appends one line of any length, without its line break, to `line`; `buffer` holds the chunks on their way.
LineStatus zelt_read_line(std::FILE& stream, std::string& line, std::span<char> buffer);
LineStatus getline_str_is(std::istream& stream, std::string& line, std::span<char> buffer);

}  // namespace zelt::_rt
