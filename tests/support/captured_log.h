/*
 * Sends the process-wide log to a file in a temporary folder while an object lives. The end sets
 * fixed defaults instead of the earlier settings, so two objects must not overlap.
 */
#pragma once

#include <string>

#include "runtime/core/std/log.h"
#include "runtime/core/std/log_files/log_file.h"
#include "tests/support/temp_dir.h"

namespace test {

/// Collects what all threads log while it lives.
class CapturedLog {
public:
    explicit CapturedLog(zelt::_std::LogLevel level = zelt::_std::LogLevel::kInfo) {
        zelt_log_set_file((folder_ / "log").c_str());
        zelt_log_set_level(level);
    }
    ~CapturedLog() {
        zelt_log_set_level(zelt::_std::LogLevel::kInfo);
        // The log leaves the file before the folder, a member, is destroyed.
        zelt_log_set_file(nullptr);
    }

    std::string text() const { return folder_.read("log"); }

private:
    TempDir folder_;
};

}  // namespace test
