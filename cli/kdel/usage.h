#pragma once

namespace _kiv::_cli::kdel {

/// The short text, or from a `help_count` of 2 on the full one.
void kdel_print_usage(int help_count);

}  // namespace _kiv::_cli::kdel
