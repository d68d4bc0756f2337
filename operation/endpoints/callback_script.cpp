#include "operation/endpoints/callback_script.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "operation/endpoints/application_statistics.h"
#include "product/services/accounts/identity.h"
#include "runtime/core/descriptor.h"
#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::node {
namespace {

using Words = std::vector<std::string>;

constexpr char kSource[] = "_kiv::node::KivnEndPoint";
constexpr int kCannotRunStatus = 201;

Words arguments_of(const KivnCallbackParameters& parameters) {
    return {parameters.script_path,
            std::to_string(parameters.exit_reason),
            format_record_time(parameters.start_time),
            format_record_time(parameters.end_time),
            parameters.foreign,
            parameters.user,
            parameters.application,
            parameters.param_file_path,
            parameters.result_file_path};
}

Words environment_of(const CallbackContext& context) {
    return {"HOME=" + context.home_dir, "USER=" + context.user, "USERNAME=" + context.user, "LOGNAME=" + context.user};
}

std::vector<char*> pointers_to(Words& words) {
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

pid_t start(Words arguments, Words environment, const std::string& working_dir) {
    // Other threads are running, so the child may not allocate.
    const std::vector<char*> argv = pointers_to(arguments);
    const std::vector<char*> envp = pointers_to(environment);

    const pid_t child = fork();
    if (child < 0)
        throw zelt::_rt::ZeltStdException(kSource, zelt::_rt::ErrorCode{});
    if (child == 0) {
        if (chdir(working_dir.c_str()) == 0 && _std::make_effective_ids_permanent() == 0)
            execve(argv[0], argv.data(), envp.data());
        _exit(kCannotRunStatus);
    }
    return child;
}

void await(pid_t child) {
    int status = 0;
    const pid_t ended = zelt::retry_interrupted([&] { return waitpid(child, &status, 0); });
    if (ended != child)
        std::printf("Unexpected termination of callback script (PID %u != %u).\n", static_cast<unsigned>(child),
                    static_cast<unsigned>(ended));
    else if (WIFSTOPPED(status))
        zelt_log_info(kSource, "Child process stopped on calling callback script (signal=%d).", WSTOPSIG(status));
    else if (WIFSIGNALED(status))
        zelt_log_info(kSource, "Child process terminated with a signal on calling callback script (signal=%d).",
                      WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        zelt_log_info(kSource, "Child process terminated with a status not successful on calling callback script (%d).",
                      WEXITSTATUS(status));
}

}  // namespace

void run_callback_script(const KivnCallbackParameters& parameters, const CallbackContext& context) noexcept {
    zelt_log_debug(kSource, "callback ...");
    if (parameters.script_path.empty()) {
        zelt_log_debug(kSource, "callback skipped [script_path_empty].");
        return;
    }

    zelt_log_debug(kSource, "callback %s, user=%s, home=%s, pwd=%s", parameters.script_path.c_str(),
                   context.user.c_str(), context.home_dir.c_str(), context.working_dir.c_str());
    try {
        await(start(arguments_of(parameters), environment_of(context), context.working_dir));
        zelt_log_debug(kSource, "callback done.");
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
}

}  // namespace _kiv::node
