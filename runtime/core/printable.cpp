#include "runtime/core/printable.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include <boost/locale/utf.hpp>

#include "runtime/core/locale.h"

namespace _kiv::driver::remove::interaction {
namespace {

using Utf8 = boost::locale::utf::utf_traits<char>;

constexpr char32_t kLastControl = 0x9F;

/// The format characters of Unicode 15.1 and the line and paragraph separators, U+2028 and U+2029. They show as
/// nothing, or turn the order of what follows: "a<U+200B>b" would look like "ab", and "x<U+202E>txt.exe" like
/// "xexe.txt".
constexpr std::pair<char32_t, char32_t> kUnseen[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

constexpr bool is_unseen(char32_t code_point) noexcept {
    const auto after = std::ranges::upper_bound(kUnseen, code_point, {}, &std::pair<char32_t, char32_t>::first);
    return after != std::begin(kUnseen) && code_point <= std::prev(after)->second;
}

/// A byte that is a character of its own and is shown as it is.
constexpr auto is_plain = [](char character) noexcept {
    const unsigned char byte = static_cast<unsigned char>(character);
    return byte >= 0x20 && byte < 0x7F && byte != '\\';
};

/// Whether all eight bytes of the word are plain. Each test sets the high bit of every byte that fails it; a borrow or
/// a carry from such a byte may mark others too, so the word tells whether any byte fails, not which.
constexpr bool all_plain(std::uint64_t word) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const std::uint64_t control = (word - kOnes * 0x20) & ~word;
    // 0x7F, and what lies above it, which has the bit already.
    const std::uint64_t high = (word + kOnes) | word;
    const std::uint64_t others = word ^ (kOnes * static_cast<unsigned char>('\\'));
    const std::uint64_t backslash = (others - kOnes) & ~others;
    return ((control | high | backslash) & kHighs) == 0;
}

/// The bytes of the character at `at` when it can be shown as it is, and none when it cannot.
std::string_view shown_as_is(std::string_view::const_iterator at, std::string_view::const_iterator end) {
    const unsigned char byte = static_cast<unsigned char>(*at);
    if (byte < 0x80)
        return is_plain(*at) ? std::string_view(at, at + 1) : std::string_view();
    auto next = at;
    // The decoder refuses overlong forms, surrogates and what lies beyond U+10FFFF.
    const boost::locale::utf::code_point code_point = Utf8::decode(next, end);
    if (!boost::locale::utf::is_valid_codepoint(code_point) || code_point <= kLastControl || is_unseen(code_point))
        return {};
    return {at, next};
}

constexpr char kDigits[] = "0123456789ABCDEF";
/// Where a digit of a unit's mark stands for a byte that did not come.
constexpr char kMissingDigit = '?';

/// The size of the mark of a code unit that begins at `at`: a NUL, then "u" and four digits or "U" and eight. None
/// begins there, 0.
std::size_t mark_size(std::string_view::const_iterator at, std::string_view::const_iterator end) {
    if (*at != '\0' || end - at < 2)
        return 0;
    const std::ptrdiff_t size = at[1] == 'u' ? 6 : at[1] == 'U' ? 10 : 0;
    const auto is_digit = [](char character) {
        return character == kMissingDigit || std::string_view(kDigits).find(character) != std::string_view::npos;
    };
    return size != 0 && end - at >= size && std::all_of(at + 2, at + size, is_digit) ? static_cast<std::size_t>(size)
                                                                                     : 0;
}

template <class Text>
void append_escaped(Text& shown, unsigned char byte) {
    switch (byte) {
    case '\\': shown += "\\\\"; break;
    case '\n': shown += "\\n"; break;
    case '\t': shown += "\\t"; break;
    default: shown += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
}

/// What may stand as it is besides plain ASCII.
enum class Shown { kUtf8, kAsciiOnly };

template <class Text>
void append_shown(Text& shown, std::string_view name, Shown as) {
    for (auto at = name.begin(); at != name.end();) {
        // Most names are plain throughout, so what is plain goes over in runs.
        const auto plain_end = std::find_if_not(at, name.end(), is_plain);
        shown.append(at, plain_end);
        at = plain_end;
        if (at == name.end())
            break;
        if (const std::string_view character = as == Shown::kUtf8 ? shown_as_is(at, name.end()) : std::string_view();
            !character.empty()) {
            shown += character;
            at += static_cast<std::ptrdiff_t>(character.size());
        } else if (const std::size_t mark = mark_size(at, name.end()); mark != 0) {
            shown += {'\\'};
            shown.append(at + 1, at + static_cast<std::ptrdiff_t>(mark));
            at += static_cast<std::ptrdiff_t>(mark);
        } else {
            // One byte at a time: what follows a byte that is no character may be one.
            append_escaped(shown, static_cast<unsigned char>(*at++));
        }
    }
}

std::string shown_text(std::string_view name, Shown as) {
    std::string shown;
    shown.reserve(name.size());
    append_shown(shown, name, as);
    return shown;
}

/// Text put together in room that is known to suffice, as for a result line.
class Placed {
public:
    explicit Placed(char* at) noexcept : at_(at) {}

    char* end() const noexcept { return at_; }
    void append(std::string_view::const_iterator first, std::string_view::const_iterator last) noexcept {
        at_ = std::copy(first, last, at_);
    }
    Placed& operator+=(std::string_view text) noexcept {
        append(text.begin(), text.end());
        return *this;
    }
    Placed& operator+=(std::initializer_list<char> text) noexcept {
        at_ = std::copy(text.begin(), text.end(), at_);
        return *this;
    }

private:
    char* at_;
};

}  // namespace

std::string printable(std::string_view name) {
    return shown_text(name, Shown::kUtf8);
}

std::string printable_on_terminal(std::string_view name) {
    return shown_text(name, zelt::lang::is_utf8_locale() ? Shown::kUtf8 : Shown::kAsciiOnly);
}

void append_unit_mark(std::string& text, zelt::ByteView bytes, std::size_t unit_size) {
    text += {'\0', unit_size == 2 ? 'u' : 'U'};
    // The digits begin with the most significant byte, which is the last in little-endian order.
    for (std::size_t digit_pair = 0; digit_pair < unit_size; ++digit_pair) {
        const std::size_t at = std::endian::native == std::endian::little ? unit_size - 1 - digit_pair : digit_pair;
        if (at < bytes.size())
            text += {kDigits[bytes[at] >> 4], kDigits[bytes[at] & 0xF]};
        else
            text += {kMissingDigit, kMissingDigit};
    }
}

char* put_printable(char* at, std::string_view name) {
    // Every entry's line shows its name, and most names are plain throughout: they go over eight bytes at a time, as
    // far as those are plain, and the rest as `printable` would show it.
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    const auto put_plain_word = [&](std::size_t offset) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + offset, kWord);
        if (!all_plain(word))
            return false;
        std::memcpy(at + offset, &word, kWord);
        return true;
    };
    std::size_t done = 0;
    while (name.size() - done >= kWord && put_plain_word(done))
        done += kWord;
    // A shorter rest of a name that is plain so far goes as the name's last word, over the end of the one before.
    if (done == name.size() || (done >= kWord && name.size() - done < kWord && put_plain_word(name.size() - kWord)))
        return at + name.size();
    Placed shown(at + done);
    append_shown(shown, name.substr(done), Shown::kUtf8);
    return shown.end();
}

}  // namespace _kiv::driver::remove::interaction
