#include "product/services/signals.h"

#include <utility>

#include "runtime/core/std/log.h"

namespace _kiv::_std::signal {
namespace {

constexpr char kSource[] = "_kiv::_std::signal";

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGUSR1, SIGXCPU, SIGXFSZ, SIGUSR2, SIGHUP};

constexpr std::pair<int, const char*> kNames[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
    {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"}, {SIGTERM, "SIGTERM"},
    {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"},
};

void handle_unless_ignored(int number, const struct sigaction& action) noexcept {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) != 0)
        zelt_log_info(kSource, "Querying an signal action was failed for a signal of %d.", number);
    else if (current.sa_handler != SIG_IGN && sigaction(number, &action, nullptr) != 0)
        zelt_log_info(kSource, "Setting an new signal action was failed for a signal of %d.", number);
}

void ignore(int number, const char* name) noexcept {
    if (std::signal(number, SIG_IGN) == SIG_ERR)
        zelt_log_info(kSource, "Ignoring a signal of %s(%d) was failed.", name, number);
}

}  // namespace

void install_handlers(void (*handler)(int)) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    if (sigemptyset(&action.sa_mask) == 0) {
        for (const int number : kHandledSignals)
            handle_unless_ignored(number, action);
    } else {
        zelt_log_info(kSource, "Setting signals was failed since getting a mask was failed.");
    }
    ignore(SIGPIPE, "SIGPIPE");
    ignore(SIGALRM, "SIGALRM");
}

void raise_default(int number) noexcept {
    std::signal(number, SIG_DFL);
    std::raise(number);
}

const char* signal_name(int number) noexcept {
    for (const auto& [known, name] : kNames) {
        if (known == number)
            return name;
    }
    return "";
}

}  // namespace _kiv::_std::signal
