#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>

#include "engines/ws/ws_api.h"
#include "product/services/signals.h"
#include "runtime/core/descriptor.h"
#include "tools/serve/connection.h"
#include "tools/serve/listener.h"
#include "transport/tx_ctrl_end_point.h"

namespace _kiv::serve {
namespace {

using transport::KivtTxCtrlEndPoint;
using zelt::Descriptor;
using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltStdException;

constexpr char kSource[] = "_kiv::serve::Workers";

/// Workers that have made their key pair and wait for a client.
constexpr std::size_t kSpareWorkers = 4;
/// The exit status of a worker that failed before it had a client; its successor would fail too.
constexpr int kCannotServe = 3;

int checked(int result, const char* step) {
    if (result < 0)
        throw ZeltStdException(kSource, step, ErrorCode{});
    return result;
}

/// How a worker says that it has taken a client. Real-time signals queue, so none is lost.
int taken_signal() {
    return SIGRTMIN;
}

/// A WebSocket has a thread, which no fork would pass on; so it is the worker that answers the handshake.
std::unique_ptr<KivtTxCtrlEndPoint> open_transport(const Settings& settings, int socket) {
    if (settings.transport == Transport::kTcp)
        return KivtTxCtrlEndPoint::create_tcp(socket);
    return KivtTxCtrlEndPoint::create_ws(checked(ws_socket_accept(socket, settings.web_socket), "WebSocket handshake"),
                                         settings.transport == Transport::kWss);
}

/// A worker's whole life. Until its session begins, SIGTERM simply ends it.
void work(const Settings& settings, Descriptor listener, pid_t parent) {
    Connection connection(settings);
    SocketAddress peer;
    int socket = -1;
    do {
        socket = accept4(listener.get(), peer.get(), &peer.length, SOCK_CLOEXEC);
    } while (socket < 0 && (errno == EINTR || errno == ECONNABORTED));
    checked(socket, "accept");

    listener.reset();
    sigqueue(parent, taken_signal(), {});
    try {
        auto end_point = open_transport(settings, socket);
        _std::signal::install_handlers(_std::signal::store_signal);
        connection.serve(std::move(end_point), peer.bytes());
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
}

/// The server's child processes. The server has one thread, and takes its signals one at a time.
class Workers {
public:
    Workers(const Settings& settings, Descriptor listener) : settings_(settings), listener_(std::move(listener)) {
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
                work(settings_, std::move(listener_), parent);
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
    Descriptor listener_;
    sigset_t awaited_{};
    std::set<pid_t> all_;
    std::set<pid_t> spare_;
};

}  // namespace

void serve_tcp(const Settings& settings) {
    SocketAddress address = SocketAddress::of(settings);
    Descriptor listener(checked(socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0), "socket"));
    const int on = 1;
    checked(setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), "setsockopt");
    checked(bind(listener.get(), address.get(), address.length), "bind");
    checked(listen(listener.get(), SOMAXCONN), "listen");
    checked(getsockname(listener.get(), address.get(), &address.length), "getsockname");

    Workers workers(settings, std::move(listener));
    announce(settings, address.port());
    workers.run();
}

}  // namespace _kiv::serve
