#include "operation/remove/interaction/result_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <limits>

#include "runtime/core/printable.h"

namespace _kiv::driver::remove::interaction {
namespace {

constexpr std::string_view kTarget = "TARGET";
/// Those of the reason and of the id, every one that their types hold.
constexpr std::size_t kHexDigits = (std::numeric_limits<Reason>::digits + std::numeric_limits<FileId>::digits) / 4;
/// After the status, the reason, the kind and the id.
constexpr std::size_t kSpaces = 4;

/// Writes the word and a space at `at`, and returns where they end.
char* put_word(char* at, std::string_view word) {
    at = std::ranges::copy(word, at).out;
    *at = ' ';
    return at + 1;
}

/// The two upper-case hexadecimal digits of each byte, so that a line takes its digits a byte at a time.
constexpr auto kHexPairs = [] {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t byte = 0; byte < pairs.size(); ++byte)
        pairs[byte] = {kDigits[byte >> 4], kDigits[byte & 0xF]};
    return pairs;
}();

/// The same for the value in upper-case hexadecimal, with every digit that its type holds.
template <std::unsigned_integral Number>
char* put_hex(char* at, Number value) {
    for (int shift = std::numeric_limits<Number>::digits - 8; shift >= 0; shift -= 8)
        at = std::ranges::copy(kHexPairs[(value >> shift) & 0xFF], at).out;
    *at = ' ';
    return at + 1;
}

}  // namespace

ResultLine::ResultLine(std::string_view status, Reason reason, std::string_view kind, FileId file_id,
                       std::optional<std::uint32_t> target_index, std::string_view path) {
    std::array<char, std::numeric_limits<std::uint32_t>::digits10 + 1> digits;
    const std::string_view target(
        digits.data(),
        target_index ? std::to_chars(digits.data(), digits.data() + digits.size(), *target_index).ptr : digits.data());
    // The room is reckoned for the worst that the name can make, so no field looks at it again.
    const std::size_t head_size =
        status.size() + kind.size() + kHexDigits + kSpaces + (target_index ? kTarget.size() + target.size() + 1 : 0);
    const std::size_t most = head_size + printable_bound(path.size()) + 1;
    char* begin = storage_.data();
    if (most > storage_.size()) {
        spilled_.resize(most);
        begin = spilled_.data();
    }
    char* at = put_word(begin, status);
    at = put_hex(at, reason);
    at = put_word(at, kind);
    at = put_hex(at, file_id);
    if (target_index)
        at = put_word(std::ranges::copy(kTarget, at).out, target);
    at = put_printable(at, path);
    *at++ = '\n';
    text_ = {begin, at};
}

}  // namespace _kiv::driver::remove::interaction
