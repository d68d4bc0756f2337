#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace test {

/// A network of its own, with the loopback interface alone, where every packet sent to ::1 is lost. The programs that
/// its launcher starts use it; 127.0.0.1 serves as usual.
class LossyNetwork {
public:
    LossyNetwork();

    /// The words in front of a command line that runs the command inside.
    std::vector<std::string> launcher() const;

private:
    Process holder_;
};

}  // namespace test
