#pragma once

#include <ctime>
#include <string_view>

namespace _kiv::_cli::_common::prop {

/// A local moment in the future, written `[[Y-]M-]D`, `[T][H]:[M]` or a date, "T" and `H:M`. What is left out is that
/// of the next such moment. Any other text throws `ZeltIllegalArgumentException`.
class KivCLIDateAndTimeProperty {
public:
    static std::tm parse(std::string_view text, std::time_t now = std::time(nullptr));
    static void check(std::string_view text) { parse(text); }
};

}  // namespace _kiv::_cli::_common::prop
