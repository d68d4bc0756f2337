#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/descriptor.h"

namespace test {

struct ProcessOptions {
    std::string directory = {};                 ///< Empty: ours.
    std::vector<std::string> environment = {};  ///< "NAME=value", on top of ours.
};

struct Outcome {
    int status;  ///< The exit status, or 128 plus the signal.
    std::string out;
    std::string err;
};

/// A child process in a process group of its own, which is killed when the test is done with it.
class Process {
public:
    explicit Process(const std::vector<std::string>& command, const ProcessOptions& options = {});
    /// A forked copy of this process, which exits with what `body` returns. Fork before starting threads.
    explicit Process(const std::function<int()>& body);
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    pid_t pid() const noexcept { return pid_; }
    void signal(int number) const;
    bool has_ended();

    void type(std::string_view text) const;
    void close_input() { input_.reset(); }

    // All that it has written so far.
    std::string out() const;
    std::string err() const;
    /// Waits until `text` is on its standard output; false when the process ends without it.
    [[nodiscard]] bool await_output(std::string_view text);

    /// Waits for its end, and kills it when that does not come. Its input stays open.
    Outcome wait();

private:
    zelt::Descriptor input_;
    zelt::Descriptor out_;
    zelt::Descriptor err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

Outcome run(const std::vector<std::string>& command, const ProcessOptions& options = {}, std::string_view input = {});

/// What a forked child calls to become `command`. Everything it needs is allocated here, before the fork.
std::function<int()> execution_of(const std::vector<std::string>& command, const ProcessOptions& options);

/// The standard output of a shell script that must succeed.
std::string shell(const std::string& script, const std::string& directory = {});

}  // namespace test
