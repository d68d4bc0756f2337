#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/descriptor.h"
#include "tests/support/process.h"

namespace test {

/// A program on a pseudo-terminal of its own, as a user at a real terminal runs it: the terminal is its standard
/// input, output and error and its controlling terminal, and it is the foreground job of a session whose leader waits
/// for it as a shell would, so that the keys that interrupt, quit and stop it work. It is killed when the test is done
/// with it.
class OnTerminal {
public:
    OnTerminal(const std::vector<std::string>& command, const ProcessOptions& options = {});
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;
    ~OnTerminal();

    /// Keys, such as "\x1a" for Ctrl-Z.
    void type(std::string_view keys) const;
    /// All that the terminal has shown so far.
    std::string screen();
    /// Waits until `text` shows after what the last call awaited; false when the program ends without it.
    [[nodiscard]] bool await_output(std::string_view text);

    /// The terminal's modes as they are now.
    termios modes() const;
    bool echoes() const { return (modes().c_lflag & ECHO) != 0; }

    /// Waits until the program has stopped, as by Ctrl-Z. The terminal stays with it, as no shell takes it back.
    [[nodiscard]] bool await_stop();
    void resume() const;
    /// Waits for its end, and kills it when that does not come. The status is 128 plus the signal that ended it.
    Outcome wait();

private:
    bool has_ended();

    zelt::Descriptor controller_;
    zelt::Descriptor terminal_;
    pid_t leader_ = -1;  ///< The waiting session leader, which ends as the program does.
    pid_t pid_ = -1;
    std::string screen_;
    std::size_t awaited_ = 0;
    std::optional<int> status_;
};

}  // namespace test
