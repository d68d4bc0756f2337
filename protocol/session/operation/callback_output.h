#pragma once

#include <memory>
#include <string>

#include "runtime/core/std/log_files/output.h"

namespace _kiv::proto {

/// The two files through which a callback script learns an operation's parameters and results. They stay on disk.
struct CallbackOutput {
    /// Makes both under new names in the directory. Throws `KivException` when no free name turns up.
    void create(const std::string& directory);
    /// Opens both for appending, or neither.
    void open();

    std::string param_path;
    std::string result_path;
    std::unique_ptr<zelt_log_handler> param_output;
    std::unique_ptr<zelt_log_handler> result_output;
};

}  // namespace _kiv::proto
