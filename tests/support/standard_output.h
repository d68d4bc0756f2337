#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "runtime/core/descriptor.h"

namespace test {

/// Takes what is written to standard output while it lives, and shows it as it comes: a test can wait for a line that
/// is still open, as a question is.
class StandardOutput {
public:
    StandardOutput() : saved_(dup(STDOUT_FILENO)), file_(memfd_create("standard output", MFD_CLOEXEC)) {
        std::fflush(stdout);
        if (!saved_ || !file_ || dup2(file_.get(), STDOUT_FILENO) < 0)
            throw std::system_error(errno, std::generic_category());
    }
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;
    ~StandardOutput() {
        std::fflush(stdout);
        dup2(saved_.get(), STDOUT_FILENO);
    }

    /// All that has reached the descriptor so far.
    std::string written() const {
        std::string text;
        char chunk[4096];
        for (ssize_t size; (size = pread(file_.get(), chunk, sizeof chunk, static_cast<off_t>(text.size()))) > 0;)
            text.append(chunk, static_cast<std::size_t>(size));
        return text;
    }

private:
    zelt::Descriptor saved_;
    zelt::Descriptor file_;
};

}  // namespace test
