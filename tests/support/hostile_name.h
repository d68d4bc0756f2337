#pragma once

// A name from outside at its most hostile to a log and to the terminal that shows it, for the tests of the lines that
// log such names.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace test {

/// A window title and a screen clear in escape sequences, a bell, a byte that is no UTF-8, a mark that turns round what
/// follows it, and a newline before what would pass for a line of its own. It holds no slash, so that it can name a
/// file, and no colon, so that it can be the user's part of a target.
inline const std::string kHostileName = "ev\x1B]0;owned\a\x1B[2J\xFF\xE2\x80\xAEil\n2026-01-01 forged";
/// The same in the one escaped form, worked out by hand.
inline const std::string kHostileNameShown = "ev\\x1B]0;owned\\x07\\x1B[2J\\xFF\\xE2\\x80\\xAEil\\n2026-01-01 forged";

/// Whether `log` has a line that holds `part`, in which `kHostileName` is meant to show escaped, and shows the name
/// nowhere raw: none of the bytes that a terminal acts on or that are no UTF-8, and no line that it forged.
inline testing::AssertionResult is_logged_escaped(std::string_view log, std::string_view part) {
    for (const std::string_view raw : {"\x1B", "\a", "\xFF", "\xE2\x80\xAE"}) {
        if (log.find(raw) != std::string_view::npos)
            return testing::AssertionFailure() << "a raw byte of the name is in the log:\n" << log;
    }
    bool found = false;
    for (const std::string& line : lines_of(log)) {
        if (line.find("forged") != std::string::npos && line.find(kHostileNameShown) == std::string::npos)
            return testing::AssertionFailure() << "a line of the log is forged: " << line;
        found = found || line.find(part) != std::string::npos;
    }
    if (!found)
        return testing::AssertionFailure() << "no line holds \"" << part << "\":\n" << log;
    return testing::AssertionSuccess();
}

}  // namespace test
