#include "operation/remove/interaction/printable.h"

#include <boost/locale/utf.hpp>

namespace _kiv::driver::remove::interaction {
namespace {

using Utf8 = boost::locale::utf::utf_traits<char>;

constexpr char32_t kLastControl = 0x9F;

/// The bytes of the character at `at` when it can be shown as it is, and none when it cannot.
std::string_view shown_as_is(std::string_view::const_iterator at, std::string_view::const_iterator end) {
    const unsigned char byte = static_cast<unsigned char>(*at);
    if (byte < 0x80)
        return byte >= 0x20 && byte != 0x7F && byte != '\\' ? std::string_view(at, at + 1) : std::string_view();
    auto next = at;
    // The decoder refuses overlong forms, surrogates and what lies beyond U+10FFFF.
    const boost::locale::utf::code_point code_point = Utf8::decode(next, end);
    if (!boost::locale::utf::is_valid_codepoint(code_point) || code_point <= kLastControl)
        return {};
    return {at, next};
}

void append_escaped(std::string& shown, unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    switch (byte) {
    case '\\': shown += "\\\\"; break;
    case '\n': shown += "\\n"; break;
    case '\t': shown += "\\t"; break;
    default: shown += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
}

}  // namespace

std::string printable(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (auto at = name.begin(); at != name.end();) {
        if (const std::string_view character = shown_as_is(at, name.end()); !character.empty()) {
            shown += character;
            at += static_cast<std::ptrdiff_t>(character.size());
        } else {
            // One byte at a time: what follows a byte that is no character may be one.
            append_escaped(shown, static_cast<unsigned char>(*at++));
        }
    }
    return shown;
}

}  // namespace _kiv::driver::remove::interaction
