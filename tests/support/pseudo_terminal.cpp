#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "tests/support/eventually.h"

namespace test {
namespace {

constexpr int kSignalBase = 128;
constexpr int kNoJob = kSignalBase - 1;

int checked(int result) {
    if (result < 0)
        throw std::system_error(errno, std::generic_category());
    return result;
}

/// Runs in the job's own process group, in the foreground of the terminal.
[[noreturn]] void become_job(int terminal, const std::function<int()>& execution) {
    sigset_t background_output;
    sigemptyset(&background_output);
    sigaddset(&background_output, SIGTTOU);
    sigprocmask(SIG_BLOCK, &background_output, nullptr);
    setpgid(0, 0);
    tcsetpgrp(terminal, getpid());
    sigprocmask(SIG_UNBLOCK, &background_output, nullptr);
    // A program that Ctrl-\ ends would leave a core file in the test's folder.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    ::signal(SIGTSTP, SIG_DFL);
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(terminal, standard);
    _exit(execution());
}

/// The session leader. The kernel discards the stop signals of a process group that no process of its session
/// outside it waits for, so the job needs a parent here, as a shell is.
[[noreturn]] void lead_session(int terminal, int report, const std::function<int()>& execution) {
    if (setsid() < 0 || ioctl(terminal, TIOCSCTTY, 0) < 0)
        _exit(kNoJob);
    const pid_t job = fork();
    if (job == 0)
        become_job(terminal, execution);
    if (job < 0 || write(report, &job, sizeof job) != sizeof job)
        _exit(kNoJob);
    for (int status = 0;;) {
        if (waitpid(job, &status, 0) != job && errno != EINTR)
            _exit(kNoJob);
        if (WIFEXITED(status))
            _exit(WEXITSTATUS(status));
        if (WIFSIGNALED(status))
            _exit(kSignalBase + WTERMSIG(status));
    }
}

}  // namespace

OnTerminal::OnTerminal(const std::vector<std::string>& command, const ProcessOptions& options) {
    controller_.reset(checked(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)));
    checked(grantpt(controller_.get()));
    checked(unlockpt(controller_.get()));
    // The test keeps the terminal open, so that its modes can be read after the program has ended.
    terminal_.reset(checked(open(ptsname(controller_.get()), O_RDWR | O_NOCTTY | O_CLOEXEC)));
    checked(fcntl(controller_.get(), F_SETFL, O_NONBLOCK));
    int ends[2];
    checked(pipe2(ends, O_CLOEXEC));
    const zelt::Descriptor reading(ends[0]);
    zelt::Descriptor writing(ends[1]);
    const auto execution = execution_of(command, options);

    std::fflush(nullptr);
    leader_ = checked(fork());
    if (leader_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        lead_session(terminal_.get(), writing.get(), execution);
    }
    writing.reset();
    if (read(reading.get(), &pid_, sizeof pid_) != sizeof pid_)
        throw std::runtime_error("The program could not be started on a terminal.");
}

OnTerminal::~OnTerminal() {
    kill(-pid_, SIGKILL);
    kill(leader_, SIGKILL);
    if (!status_)
        waitpid(leader_, nullptr, 0);
}

void OnTerminal::type(std::string_view keys) const {
    zelt::write_all(controller_.get(), zelt::bytes_of(keys));
}

std::string OnTerminal::screen() {
    char chunk[4096];
    for (ssize_t size; (size = read(controller_.get(), chunk, sizeof chunk)) > 0;)
        screen_.append(chunk, static_cast<std::size_t>(size));
    return screen_;
}

bool OnTerminal::await_output(std::string_view text) {
    const auto find = [&] { return screen().find(text, awaited_); };
    if (!eventually([&] { return find() != std::string::npos || has_ended(); }) || find() == std::string::npos)
        return false;
    awaited_ = find() + text.size();
    return true;
}

termios OnTerminal::modes() const {
    termios modes{};
    checked(tcgetattr(terminal_.get(), &modes));
    return modes;
}

bool OnTerminal::await_stop() {
    // The state is the third field of the process's stat line, after its name in parentheses.
    const auto is_stopped = [&] {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t name_end = line.rfind(')');
        return name_end != std::string::npos && line.compare(name_end, 3, ") T") == 0;
    };
    return eventually([&] { return is_stopped() || has_ended(); }) && is_stopped();
}

void OnTerminal::resume() const {
    kill(pid_, SIGCONT);
}

bool OnTerminal::has_ended() {
    int status = 0;
    if (!status_ && waitpid(leader_, &status, WNOHANG) == leader_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
    return status_.has_value();
}

Outcome OnTerminal::wait() {
    if (!eventually([&] { return has_ended(); })) {
        kill(-pid_, SIGKILL);
        waitpid(leader_, nullptr, 0);
        status_ = kSignalBase + SIGKILL;
    }
    return {*status_, screen(), ""};
}

}  // namespace test
