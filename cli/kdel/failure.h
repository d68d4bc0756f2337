#pragma once

#include <string>

namespace _kiv::_cli::kdel {

/// The exit statuses that are the tool's own. Once the command runs, its outcome decides.
enum class ExitStatus {
    kSuccess = 0,
    kExecutionFailed = 90,
    kCommandLineError = 181,
    kConfigurationError = 182,
    kOtherError = 189,
    kRuntimeSetupFailed = 201,
};

/// Thrown to end the process before the command has run. `main` prints the message, if any, as a line of its own.
struct Failure {
    ExitStatus status;
    std::string message = {};
    /// The record itself failed to open, and has said why.
    bool in_record = false;
};

}  // namespace _kiv::_cli::kdel
