#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "tests/support/eventually.h"

namespace test {
namespace {

constexpr int kCannotExecute = 127;
constexpr int kSignalBase = 128;

int checked(int result) {
    if (result < 0)
        throw std::system_error(errno, std::generic_category());
    return result;
}

// Output goes to a file in memory: unlike a pipe it never fills, so the child never waits for the test.
zelt::Descriptor output_file() {
    zelt::Descriptor file(checked(memfd_create("output", MFD_CLOEXEC)));
    checked(fcntl(file.get(), F_SETFL, O_APPEND));
    return file;
}

std::string content_of(const zelt::Descriptor& file) {
    std::string content;
    char chunk[65536];
    for (ssize_t size; (size = pread(file.get(), chunk, sizeof chunk, static_cast<off_t>(content.size()))) > 0;)
        content.append(chunk, static_cast<std::size_t>(size));
    return content;
}

std::vector<char*> pointers_to(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    return pointers;
}

}  // namespace

std::function<int()> execution_of(const std::vector<std::string>& command, const ProcessOptions& options) {
    std::vector<char*> arguments = pointers_to(command);
    arguments.push_back(nullptr);

    std::vector<char*> environment = pointers_to(options.environment);
    for (char** inherited = environ; *inherited; ++inherited) {
        const std::string_view variable = *inherited;
        const std::string_view name = variable.substr(0, variable.find('=') + 1);
        if (std::ranges::none_of(options.environment, [&](const auto& own) { return own.starts_with(name); }))
            environment.push_back(*inherited);
    }
    environment.push_back(nullptr);

    return [arguments, environment, directory = options.directory] {
        // A shell starts background jobs with SIGINT ignored, and that would be inherited.
        for (const int number : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE})
            ::signal(number, SIG_DFL);
        if (directory.empty() || chdir(directory.c_str()) == 0)
            execvpe(arguments[0], arguments.data(), environment.data());
        std::perror(arguments[0]);
        return kCannotExecute;
    };
}

Process::Process(const std::vector<std::string>& command, const ProcessOptions& options)
    : Process(execution_of(command, options)) {}

Process::Process(const std::function<int()>& body) : out_(output_file()), err_(output_file()) {
    ::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    checked(pipe2(ends, O_CLOEXEC));
    const zelt::Descriptor child_input(ends[0]);
    input_.reset(ends[1]);

    std::fflush(nullptr);
    pid_ = checked(fork());
    setpgid(pid_, pid_);
    if (pid_ != 0)
        return;

    prctl(PR_SET_PDEATHSIG, SIGKILL);
    input_.reset();
    dup2(child_input.get(), STDIN_FILENO);
    dup2(out_.get(), STDOUT_FILENO);
    dup2(err_.get(), STDERR_FILENO);
    // An exception must end the child, not unwind it into a second run of the tests.
    const int status = [&]() noexcept { return body(); }();
    std::fflush(nullptr);
    _exit(status);
}

Process::~Process() {
    kill(-pid_, SIGKILL);
    if (!status_)
        waitpid(pid_, nullptr, 0);
}

void Process::signal(int number) const {
    if (!status_)
        kill(pid_, number);
}

bool Process::has_ended() {
    if (int status = 0; !status_ && waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
    return status_.has_value();
}

void Process::type(std::string_view text) const {
    zelt::write_all(input_.get(), zelt::bytes_of(text));
}

std::string Process::out() const {
    return content_of(out_);
}

std::string Process::err() const {
    return content_of(err_);
}

bool Process::await_output(std::string_view text) {
    const auto is_there = [&] { return out().find(text) != std::string::npos; };
    return eventually([&] { return is_there() || has_ended(); }) && is_there();
}

Outcome Process::wait() {
    while (!eventually([&] { return has_ended(); }))
        signal(SIGKILL);
    return {*status_, out(), err()};
}

Outcome run(const std::vector<std::string>& command, const ProcessOptions& options, std::string_view input) {
    Process process(command, options);
    process.type(input);
    process.close_input();
    return process.wait();
}

std::string shell(const std::string& script, const std::string& directory) {
    const Outcome outcome = run({"sh", "-ec", script}, {.directory = directory});
    if (outcome.status != 0)
        throw std::runtime_error(script + "\n" + outcome.err);
    return outcome.out;
}

}  // namespace test
