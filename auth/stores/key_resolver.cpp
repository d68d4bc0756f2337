#include "auth/stores/key_resolver.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <cstdio>

#include "auth/stores/credential_scanner.h"
#include "pki/keyfile/lines.h"
#include "product/services/accounts/identity.h"
#include "runtime/core/descriptor.h"
#include "runtime/core/exception.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::auth {

using zelt::Descriptor;
using zelt::SecretText;
using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltStdException;

namespace {

constexpr char kSource[] = "_kiv::auth::KivsaKeyFileFinder";

bool redirect(int descriptor, int target) {
    // When the two are one, dup2 leaves close-on-exec set.
    return dup2(descriptor, target) == target && fcntl(target, F_SETFD, 0) == 0;
}

[[noreturn]] void become_resolver(char* const* arguments, const std::string& user, int output) noexcept {
    char* const no_environment[] = {nullptr};
    try {
        if (redirect(output, STDOUT_FILENO) && redirect(output, STDERR_FILENO) && _std::switch_uid_gid(user) == 0)
            execve(arguments[0], arguments, no_environment);
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
    _exit(EXIT_FAILURE);
}

pid_t start(std::vector<std::string>& command_line, const std::string& user, Descriptor output) {
    std::vector<char*> arguments;
    for (std::string& word : command_line)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0)
        become_resolver(arguments.data(), user, output.get());
    if (child < 0) {
        const ErrorCode error;
        zelt_log_info(kSource, "Forking failed (%u).", static_cast<unsigned>(error.value));
        throw ZeltStdException(kSource, error);
    }
    zelt_log_debug(kSource, "start fork ok (child=%u).", static_cast<unsigned>(child));
    return child;
}

/// Closes the pipe however it ends, so that the child cannot block on it while we wait for the child.
std::optional<SecretText> load_from_kr(Descriptor input) noexcept {
    try {
        zelt_log_debug(kSource, "load_from_kr ...");
        SecretText output;
        if (!security::read_to_end(input.get(), output))
            throw ZeltStdException(kSource, ErrorCode{});
        zelt_log_debug(kSource, "load_from_kr data_len=%zu ", output.size());

        SecretText text;
        for (std::string_view rest = output.view(); !rest.empty();) {
            text.append(zelt::security::_pki::take_line(rest));
            text.append("\n");
        }
        zelt_log_debug(kSource, "load_from_kr done.");
        return text;
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
        return std::nullopt;
    }
}

bool ends_well(pid_t child) {
    int status = 0;
    const pid_t ended = zelt::retry_interrupted([&] { return waitpid(child, &status, 0); });
    if (ended != child)
        std::printf("Unexpected termination (PID %u != %u).\n", static_cast<unsigned>(ended),
                    static_cast<unsigned>(child));
    else if (WIFSTOPPED(status))
        zelt_log_info(kSource, "Child process stopped (signal=%d).", WSTOPSIG(status));
    else if (WIFSIGNALED(status))
        zelt_log_info(kSource, "Child process terminated with a signal (signal=%d).", WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        zelt_log_info(kSource, "Child process terminated with a status not successful (%d).", WEXITSTATUS(status));
    else
        return true;
    return false;
}

}  // namespace

std::optional<SecretText> run_key_resolver(std::vector<std::string> command_line, const std::string& user) {
    const zelt::ScopeExit wipe_arguments([&] {
        for (std::string& word : command_line)
            zelt::_rt::zelt_string_wipe(word);
    });

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw ZeltStdException(kSource, ErrorCode{});
    Descriptor input(ends[0]);
    const pid_t child = start(command_line, user, Descriptor(ends[1]));

    auto output = load_from_kr(std::move(input));
    return ends_well(child) ? std::move(output) : std::nullopt;
}

}  // namespace _kiv::auth
