#pragma once

#include <string>
#include <string_view>

namespace _kiv::driver {

/// The anchored regular expression, in Perl syntax, for a pattern in which "*" is any run of characters, "?" any one,
/// "[...]" a set, and a bracket after "\" or "!" is the bracket itself. An unclosed "[" gives one that does not
/// compile.
std::string wildcard_to_regex(std::string_view pattern);

}  // namespace _kiv::driver
