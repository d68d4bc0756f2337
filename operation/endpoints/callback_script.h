#pragma once

#include <ctime>
#include <string>

#include "protocol/base/reason.h"

namespace _kiv::node {

/// The script to run after an operation, and its arguments in their order.
struct KivnCallbackParameters {
    /// Empty when there is no script.
    std::string script_path = {};
    proto::Reason exit_reason = reason::kNone;
    std::tm start_time = {};
    std::tm end_time = {};
    std::string foreign = {};
    std::string user = {};
    std::string application = {};
    std::string param_file_path = {};
    std::string result_file_path = {};
};

/// Whom and where the script runs for. Its environment is made of this alone.
struct CallbackContext {
    std::string user;
    std::string home_dir;
    std::string working_dir;
};

/// Runs the script, without a shell, and waits for it. Every failure is only logged.
void run_callback_script(const KivnCallbackParameters& parameters, const CallbackContext& context) noexcept;

}  // namespace _kiv::node
