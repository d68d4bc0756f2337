#pragma once

// How a text from outside is shown to people: the name of an entry, a target, a user or host name from the peer, the
// subject of a certificate. One form, in questions, in result lines, in records, in messages and in logs.

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/core/bytes.h"

namespace _kiv::driver::remove::interaction {

/// `name` with "\\" for a backslash, "\n" and "\t" for a newline and a tab, and "\xHH" (two upper-case hexadecimal
/// digits) for every other byte that cannot be shown: the control bytes, DEL, the controls from U+0080 to U+009F, the
/// format characters (such as U+200B and the marks and overrides of direction), the line and paragraph separators
/// and each byte that is not part of well-formed UTF-8. The form is reversible, so that one shown name stands for one
/// name only: what it holds can neither start a line nor move a terminal's cursor, and no character that is invisible
/// or turns round what follows it can make two names look alike. A NUL, which no name holds, begins the mark that
/// `append_unit_mark` puts in a text: the mark shows as the escape of its code unit. Any other NUL is "\x00".
std::string printable(std::string_view name);
/// The same for a person at a terminal: where the locale is not UTF-8, as in Latin-1 or under `LANG=C`, each byte
/// above 0x7F is "\xHH" too. Such a terminal would show UTF-8 as other characters, and takes some of its bytes for
/// controls.
std::string printable_on_terminal(std::string_view name);
/// The most bytes that `printable` makes of a name of `size` bytes: four for each, as "\xHH".
constexpr std::size_t printable_bound(std::size_t size) noexcept {
    return 4 * size;
}
/// Marks a code unit of UTF-16 (`unit_size` 2) or UTF-32 (4) that no name can hold, in a text that came in that
/// encoding and must still be shown: a lone surrogate, a value beyond U+10FFFF or NUL. `printable` shows it by its
/// value, as "\u" and four upper-case hexadecimal digits in UTF-16 and "\U" and eight in UTF-32, which no name
/// shows. `bytes` are the unit's, in host order; fewer where the text ends before the unit does, and each digit of a
/// byte that did not come is "?".
void append_unit_mark(std::string& text, zelt::ByteView bytes, std::size_t unit_size);
/// Writes `printable(name)` at `at`, which has room for `printable_bound(name.size())` bytes, and returns where it
/// ends.
char* put_printable(char* at, std::string_view name);

}  // namespace _kiv::driver::remove::interaction
