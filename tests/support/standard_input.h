#pragma once

#include <fcntl.h>

#include <string_view>
#include <system_error>

#include "runtime/core/descriptor.h"

namespace test {

/// Stands in for the user while it lives: standard input holds what is typed, and ends with `close`.
class StandardInput {
public:
    explicit StandardInput(std::string_view typed = {}) : saved_(dup(STDIN_FILENO)) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0 || dup2(zelt::Descriptor(ends[0]).get(), STDIN_FILENO) < 0)
            throw std::system_error(errno, std::generic_category());
        keyboard_.reset(ends[1]);
        type(typed);
    }
    ~StandardInput() { dup2(saved_.get(), STDIN_FILENO); }

    void type(std::string_view text) { zelt::write_all(keyboard_.get(), zelt::bytes_of(text)); }
    void close() { keyboard_.reset(); }

private:
    zelt::Descriptor saved_;
    zelt::Descriptor keyboard_;
};

}  // namespace test
