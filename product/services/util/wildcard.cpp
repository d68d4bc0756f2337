#include "product/services/util/wildcard.h"

namespace _kiv::driver {

std::string wildcard_to_regex(std::string_view pattern) {
    constexpr std::string_view kSpecial = R"(\.+^$|{}())";

    std::string regex = "^";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char following = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if ((c == '\\' || c == '!') && (following == '[' || following == ']'))
            regex += {'\\', pattern[++i]};
        else if (c == '*')
            regex += ".*";
        else if (c == '?')
            regex += '.';
        else if (kSpecial.find(c) != kSpecial.npos)
            regex += {'\\', c};
        else
            regex += c;
    }
    return regex + '$';
}

}  // namespace _kiv::driver
