#include "tools/serve/workers.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>

#include "product/services/signals.h"
#include "tools/serve/connection.h"
#include "transport/tx_ctrl_end_point.h"

namespace _kiv::serve {
namespace {

constexpr char kSource[] = "_kiv::serve::Workers";

/// Workers that have made their key pair and wait for a client.
constexpr std::size_t kSpareWorkers = 4;
/// The exit status of a worker that failed before it had a client; its successor would fail too.
constexpr int kCannotServe = 3;

/// How a worker says that it has taken a client. Real-time signals queue, so none is lost.
int taken_signal() {
    return SIGRTMIN;
}

/// A worker's whole life. Until its session begins, SIGTERM simply ends it.
void work(const Settings& settings, Listener& listener, pid_t parent) {
    Connection connection(settings);
    const SocketAddress peer = listener.accept();
    sigqueue(parent, taken_signal(), {});
    try {
        auto end_point = listener.open_transport();
        _std::signal::install_handlers(_std::signal::store_signal);
        connection.serve(std::move(end_point), peer.bytes());
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
    listener.hang_up();
}

/// The server's child processes. One thread forks them, and takes the signals one at a time.
class Workers {
public:
    Workers(const Settings& settings, Listener& listener) : settings_(settings), listener_(listener) {
        sigemptyset(&awaited_);
        for (const int number : {SIGTERM, SIGINT, SIGCHLD, taken_signal()})
            sigaddset(&awaited_, number);
        sigprocmask(SIG_BLOCK, &awaited_, nullptr);
    }

    ~Workers() {
        for (const pid_t worker : all_)
            kill(worker, SIGTERM);
        for (const pid_t worker : all_)
            waitpid(worker, nullptr, 0);
    }

    void run() {
        for (;;) {
            while (spare_.size() < kSpareWorkers)
                start_worker();
            siginfo_t event{};
            const int number = sigwaitinfo(&awaited_, &event);
            if (number == SIGTERM || number == SIGINT)
                return;
            if (number == taken_signal())
                spare_.erase(event.si_pid);
            reap();
        }
    }

private:
    void start_worker() {
        const pid_t parent = getpid();
        if (const pid_t worker = checked(fork(), "fork"); worker != 0) {
            all_.insert(worker);
            spare_.insert(worker);
            return;
        }
        try {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            sigprocmask(SIG_UNBLOCK, &awaited_, nullptr);
            if (getppid() == parent)
                work(settings_, listener_, parent);
        } catch (...) {
            zelt::_rt::report_current_exception(kSource);
            std::exit(kCannotServe);
        }
        std::exit(EXIT_SUCCESS);
    }

    void reap() {
        int status = 0;
        for (pid_t worker; (worker = waitpid(-1, &status, WNOHANG)) > 0;) {
            all_.erase(worker);
            spare_.erase(worker);
            if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotServe)
                throw zelt::_rt::ZeltIllegalStateException(kSource, "A worker could not get ready.");
        }
    }

    const Settings& settings_;
    Listener& listener_;
    sigset_t awaited_{};
    std::set<pid_t> all_;
    std::set<pid_t> spare_;
};

}  // namespace

void serve(const Settings& settings, Listener& listener) {
    Workers workers(settings, listener);
    announce(settings, listener.port());
    workers.run();
}

}  // namespace _kiv::serve
