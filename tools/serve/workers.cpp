#include "tools/serve/workers.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>

#include "auth/handlers/server_cert_signer.h"
#include "auth/key_exchange/spare_key_pairs.h"
#include "runtime/core/std/log.h"
#include "tools/serve/connection.h"
#include "transport/tx_ctrl_end_point.h"

namespace _kiv::serve {
namespace {

constexpr char kSource[] = "_kiv::serve::Workers";

/// Workers that have their key pair and wait for a client.
constexpr std::size_t kSpareWorkers = 4;
/// Key pairs kept ready beyond the spare workers' own: enough for a burst of logins.
constexpr std::size_t kSpareKeyPairs = 16;
/// The exit status of a worker that failed before it had a client.
constexpr int kCannotServe = 3;
/// Its successor would most likely fail the same way, as on a shortage of descriptors; the removes under way go on.
constexpr std::chrono::seconds kPauseAfterFailure{1};

/// How a worker says that it has taken a client. Real-time signals queue, so none is lost.
int taken_signal() {
    return SIGRTMIN;
}

/// A worker's whole life. Until its client has logged in, SIGTERM simply ends it. `key_pairs` is null while no process
/// makes them.
void work(const Settings& settings, Listener& listener, security::KivsSpareKeyPairs* key_pairs, pid_t parent) {
    Connection connection(settings, key_pairs ? key_pairs->take() : security::KivsSessionKeyPair{});
    // The other pairs are other sessions' secrets, and no client must reach them through this one.
    if (key_pairs)
        key_pairs->leave();
    const SocketAddress peer = listener.accept();
    sigqueue(parent, taken_signal(), {});
    connection.serve(listener, peer.bytes());
    listener.hang_up();
}

/// `process` names it for the log, as "A worker".
void report_death(int status, const char* process) {
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGTERM && WTERMSIG(status) != SIGINT)
        zelt_log_error(kSource, "%s has died of signal %d.", process, WTERMSIG(status));
}

constexpr char kWorker[] = "A worker";

/// The server's child processes. One thread forks them, and takes the signals one at a time.
class Workers {
public:
    Workers(const Settings& settings, Listener& listener)
        : settings_(settings), listener_(listener), key_pairs_(make_key_pairs()) {
        sigemptyset(&awaited_);
        for (const int number : {SIGTERM, SIGINT, SIGCHLD, taken_signal()})
            sigaddset(&awaited_, number);
        sigprocmask(SIG_BLOCK, &awaited_, nullptr);
    }

    ~Workers() {
        for (const pid_t worker : all_)
            kill(worker, SIGTERM);
        for (int status = 0; const pid_t worker : all_) {
            if (waitpid(worker, &status, 0) == worker)
                report_death(status, kWorker);
        }
    }

    void run() {
        for (;;) {
            replace_key_maker();
            replenish();
            siginfo_t event{};
            const auto wake_at = next_wake();
            const int number = wake_at ? await_until(*wake_at, event) : sigwaitinfo(&awaited_, &event);
            if (number == SIGTERM || number == SIGINT)
                return;
            if (number == taken_signal()) {
                spare_.erase(event.si_pid);
                is_failing_ = false;
            }
            reap();
            // Before the next worker is started, which takes a pair at once.
            if (key_pairs_)
                key_pairs_->set_busy(all_.size() > spare_.size());
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    static std::unique_ptr<security::KivsSpareKeyPairs> make_key_pairs() {
        using proto::security::KivpServerSessionServerCertHandler;
        return std::make_unique<security::KivsSpareKeyPairs>(kSpareKeyPairs,
                                                             KivpServerSessionServerCertHandler::kSessionKeyBits,
                                                             &KivpServerSessionServerCertHandler::sign_session_key);
    }

    /// Without one, every login would wait for its own pair, and a burst of them for one another.
    void replace_key_maker() {
        if (key_pairs_ || Clock::now() < key_maker_due_)
            return;
        try {
            key_pairs_ = make_key_pairs();
        } catch (const zelt::_rt::ZeltException& failure) {
            zelt::_rt::report_exception(kSource,
                                        "The process that makes spare session keys cannot be started: ", failure);
            key_maker_due_ = Clock::now() + kPauseAfterFailure;
        }
    }

    /// When the loop has to look again without a signal, if ever.
    std::optional<Clock::time_point> next_wake() const {
        std::optional<Clock::time_point> wake_at;
        if (spare_.size() < kSpareWorkers && Clock::now() < resume_at_)
            wake_at = resume_at_;
        if (!key_pairs_)
            wake_at = std::min(wake_at.value_or(key_maker_due_), key_maker_due_);
        return wake_at;
    }

    void replenish() {
        if (Clock::now() < resume_at_)
            return;
        if (!is_failing_) {
            while (spare_.size() < kSpareWorkers && start_worker()) {
            }
            return;
        }
        // While workers fail to get ready, one at a time tries.
        if (spare_.size() < kSpareWorkers && start_worker())
            resume_at_ = Clock::now() + kPauseAfterFailure;
        is_failing_ = spare_.size() < kSpareWorkers;
    }

    /// -1 when the time has come first.
    int await_until(Clock::time_point time, siginfo_t& event) const {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(time - Clock::now());
        const timespec wait{.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000),
                            .tv_nsec = static_cast<long>(left.count() % 1'000'000'000)};
        return left.count() > 0 ? sigtimedwait(&awaited_, &event, &wait) : -1;
    }

    /// Anybody can connect until no process is left. That must not end the removes under way: the next to end makes
    /// room.
    bool start_worker() {
        const pid_t parent = getpid();
        const pid_t worker = fork();
        if (worker < 0 && !all_.empty())
            return false;
        if (checked(worker, "fork") != 0) {
            all_.insert(worker);
            spare_.insert(worker);
            return true;
        }
        try {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            sigprocmask(SIG_UNBLOCK, &awaited_, nullptr);
            if (getppid() == parent)
                work(settings_, listener_, key_pairs_.get(), parent);
        } catch (...) {
            zelt::_rt::report_current_exception(kSource);
            std::exit(kCannotServe);
        }
        std::exit(EXIT_SUCCESS);
    }

    void reap() {
        int status = 0;
        for (pid_t worker; (worker = waitpid(-1, &status, WNOHANG)) > 0;) {
            // The workers make their own key pairs until another takes its place.
            if (key_pairs_ && worker == key_pairs_->generator()) {
                report_death(status, "The process that makes spare session keys");
                key_pairs_.reset();
                key_maker_due_ = Clock::now() + kPauseAfterFailure;
                continue;
            }
            all_.erase(worker);
            spare_.erase(worker);
            report_death(status, kWorker);
            if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotServe) {
                zelt_log_error(kSource, "A worker could not get ready; the next is started in a second.");
                resume_at_ = Clock::now() + kPauseAfterFailure;
                is_failing_ = true;
            }
        }
    }

    const Settings& settings_;
    Listener& listener_;
    /// Null from the death of its process until the next is started.
    std::unique_ptr<security::KivsSpareKeyPairs> key_pairs_;
    Clock::time_point key_maker_due_;
    sigset_t awaited_{};
    std::set<pid_t> all_;
    std::set<pid_t> spare_;
    /// No worker is started before then.
    Clock::time_point resume_at_;
    bool is_failing_ = false;
};

}  // namespace

void serve(const Settings& settings, Listener& listener) {
    // Read once for all: each worker would otherwise read the time zone's file for its session's statistics, just
    // before it lets its client go.
    tzset();
    Workers workers(settings, listener);
    announce(settings, listener.port());
    workers.run();
}

}  // namespace _kiv::serve
