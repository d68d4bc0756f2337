#include "operation/remove/interaction/result_line.h"

#include <charconv>
#include <concepts>
#include <limits>

#include "operation/remove/interaction/printable.h"

namespace _kiv::driver::remove::interaction {
namespace {

/// "OK 0000 FR 00000000 TARGET4294967295 " is the longest part before the name.
constexpr std::size_t kLongestHead = 38;

/// Every hexadecimal digit that the type holds: four for a reason, eight for an id.
template <std::unsigned_integral Number>
void append_hex(std::pmr::string& text, Number value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    constexpr std::size_t kCount = std::numeric_limits<Number>::digits / 4;
    // Put together apart: a character added to the string would make it look at its own end again.
    std::array<char, kCount> digits;
    for (std::size_t at = 0; at < kCount; ++at)
        digits[at] = kDigits[(value >> (4 * (kCount - 1 - at))) & 0xF];
    text.append(digits.data(), kCount);
}

void append_decimal(std::pmr::string& text, std::uint32_t value) {
    std::array<char, std::numeric_limits<std::uint32_t>::digits10 + 1> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text.append(digits.data(), end);
}

}  // namespace

ResultLine::ResultLine(std::string_view status, Reason reason, std::string_view kind, FileId file_id,
                       std::optional<std::uint32_t> target_index, std::string_view path) {
    text_.reserve(kLongestHead + path.size() + 1);
    text_.append(status) += ' ';
    append_hex(text_, reason);
    text_.append(" ").append(kind) += ' ';
    append_hex(text_, file_id);
    text_ += ' ';
    if (target_index) {
        text_.append("TARGET");
        append_decimal(text_, *target_index);
        text_ += ' ';
    }
    append_printable(text_, path);
    text_ += '\n';
}

}  // namespace _kiv::driver::remove::interaction
