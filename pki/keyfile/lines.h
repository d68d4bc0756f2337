#pragma once

#include <algorithm>
#include <string_view>

namespace zelt::security::_pki {

/// Takes the first line off `text` and returns it without its LF, CR LF or CR.
constexpr std::string_view take_line(std::string_view& text) {
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    text.remove_prefix(line.size());
    text.remove_prefix(text.starts_with("\r\n") ? 2 : std::min<std::size_t>(text.size(), 1));
    return line;
}

/// The text from its first line that is not empty.
constexpr std::string_view without_empty_lines(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of("\r\n"), text.size()));
}

}  // namespace zelt::security::_pki
