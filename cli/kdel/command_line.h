#pragma once

#include <span>

#include "cli/kdel/remove_options.h"

namespace _kiv::_cli::kdel {

// Both throw `Failure`.

/// Applies the options in order, and returns the words that are none.
std::span<char*> parse_options(int argc, char** argv, KivCLIRemoveCommandProperties& options);
/// Adds the words as targets and, unless only the configuration is to be tested, puts them all on their host.
void parse_targets(std::span<char* const> words, KivCLIRemoveCommandProperties& options);

}  // namespace _kiv::_cli::kdel
