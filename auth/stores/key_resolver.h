#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/core/secret.h"

namespace _kiv::auth {

/// Runs a program as `user` with an empty environment, and gives its standard output and error with LF line ends.
/// Nothing unless all of it was read and the program is known to have exited with 0. Throws `ZeltStdException` when
/// no process can be made.
std::optional<zelt::SecretText> run_key_resolver(std::vector<std::string> command_line, const std::string& user);

}  // namespace _kiv::auth
