#include "engines/ws/socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>

#include "engines/ws/dialer.h"
#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::ws {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr char kSource[] = "_kiv::ws::Socket";

/// How long a close waits for the end of the connection once the peer's kernel has everything.
constexpr std::chrono::seconds kFarewell{1};
/// How many such times it waits for a peer that takes nothing.
constexpr int kMostStalls = 10;

int unacknowledged_bytes(int descriptor) noexcept {
    int count = 0;
    ioctl(descriptor, TIOCOUTQ, &count);
    return count;
}

std::uint16_t local_port_of(int descriptor) noexcept {
    // The port is in the same place in an IPv4 address.
    sockaddr_in6 address{};
    socklen_t size = sizeof address;
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin6_port);
}

/// Signals are for the application's threads. It also keeps a write to a broken connection from ending the process.
void block_signals() noexcept {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace

Socket::~Socket() {
    // The call that has failed, and is cleaning up, has yet to return its error.
    const int error = errno;
    abandon();
    if (thread_.joinable())
        thread_.join();
    errno = error;
}

int Socket::connect(const Address& server, const WsCredentialCallback& ask, milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (state_ == State::kNew) {
        start([this, server] {
            const auto ask_for_credentials = [this](const std::string& proxy_name, const std::string& realm) {
                return ask_caller({proxy_name, realm});
            };
            const Dialer dialer(bell_, ask_for_credentials, options_.timeout);
            connection_ = dialer.dial(server, options_.route);
            begin_handshakes();
            run_client_link(link_ends(server.port), server, options_.tls);
        });
    }
    return await_opening(lock, ask, wait);
}

int Socket::accept(zelt::Descriptor connection, const WsServerOptions& options) {
    std::unique_lock lock(mutex_);
    connection_ = std::move(connection);
    start([this, options] { run_server_link(link_ends(local_port_of(connection_.get())), options); });
    if (await_opening(lock, {}, options.handshake_timeout) == 0)
        return 0;
    return refuse(errno == EINPROGRESS ? ETIMEDOUT : errno);
}

ssize_t Socket::send(zelt::ByteView bytes) {
    return is_open() ? stream_.send(bytes, wait_of(send_timeout_)) : refuse(ENOTCONN);
}

ssize_t Socket::receive(zelt::MutableByteView buffer) {
    return is_open() ? stream_.receive(buffer, wait_of(receive_timeout_)) : refuse(ENOTCONN);
}

void Socket::shutdown() {
    if (is_open())
        stream_.shut();
    else
        abandon();
}

int Socket::close() {
    const bool delivered = !is_open() || await_delivery();
    abandon();
    return delivered ? 0 : refuse(ETIMEDOUT);
}

Stream::Wait Socket::wait_of(microseconds limit) const noexcept {
    if (non_blocking_)
        return microseconds::zero();
    return limit == microseconds::zero() ? std::nullopt : Stream::Wait(limit);
}

void Socket::start(std::function<void()> work) {
    thread_ = std::thread(&Socket::serve, this, std::move(work));
    state_ = State::kOpening;
}

int Socket::await_opening(std::unique_lock<std::mutex>& lock, const WsCredentialCallback& ask, milliseconds wait) {
    const std::optional<Clock::time_point> waited =
        wait == milliseconds::zero() ? std::nullopt : std::optional(Clock::now() + wait);
    for (;;) {
        const std::optional<Clock::time_point> deadline = timed_out_ ? std::nullopt : handshakes_end_;
        // The handshakes' deadline is news too, once the server is reached.
        const auto has_news = [&] {
            return state_ != State::kOpening || question_ || (!timed_out_ && handshakes_end_ != deadline);
        };
        const std::optional<Clock::time_point> until =
            deadline ? std::min(waited.value_or(*deadline), *deadline) : waited;
        if (!until) {
            changed_.wait(lock, has_news);
        } else if (!changed_.wait_until(lock, *until, has_news)) {
            if (until == waited)
                return refuse(EINPROGRESS);
            // The server has had its time: the connection's thread ends, and tells.
            timed_out_ = true;
            lock.unlock();
            stream_.stop();
            lock.lock();
            continue;
        }
        if (state_ != State::kOpening)
            return is_open() ? 0 : refuse(timed_out_ ? ETIMEDOUT : error_);
        if (!question_)
            continue;

        const Question question = *question_;
        lock.unlock();
        std::optional<WsCredentials> answer = ask ? ask(question.proxy_name, question.realm) : std::nullopt;
        lock.lock();
        answer_ = std::move(answer);
        question_.reset();
        changed_.notify_all();
    }
}

/// False when the peer stops reading before it has all that was queued.
bool Socket::await_delivery() {
    stream_.close();
    const auto look = [this] { return std::pair(stream_.progress(), unacknowledged_bytes(facts_.descriptor)); };
    auto before = look();
    for (int stalls = 0; stalls < kMostStalls;) {
        if (stream_.await_end(kFarewell))
            return true;
        const auto now = look();
        if (const auto& [progress, unacknowledged] = now; progress.drained && unacknowledged == 0)
            return true;
        stalls = now == std::exchange(before, now) ? stalls + 1 : 0;
    }
    return false;
}

void Socket::abandon() {
    stream_.stop();
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
}

void Socket::serve(const std::function<void()>& work) noexcept {
    block_signals();
    int error = EIO;
    try {
        work();
    } catch (const std::system_error& failure) {
        error = failure.code().value();
        zelt_log_info(kSource, "%s.", failure.what());
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
    // Our copy of the descriptor stays open, and must not keep the peer waiting.
    if (connection_)
        ::shutdown(connection_.get(), SHUT_WR);
    if (stream_.progress().drained)
        linger();
    stream_.set_ended();

    const std::lock_guard lock(mutex_);
    if (!is_open()) {
        error_ = error;
        state_ = State::kFailed;
        changed_.notify_all();
    }
}

/// The library does not wait for the answer to its close. Were the descriptor closed while the peer still sends, the
/// kernel would reset the connection, and our last bytes could be lost with it.
void Socket::linger() noexcept {
    std::array<pollfd, 2> watched{{{connection_.get(), POLLIN, 0}, {bell_.descriptor(), POLLIN, 0}}};
    std::array<char, 16'384> discarded;
    while (!stream_.demand().stop && poll(watched.data(), watched.size(), -1) > 0) {
        bell_.silence();
        const ssize_t count = recv(connection_.get(), discarded.data(), discarded.size(), 0);
        if (count == 0 || (count < 0 && errno != EAGAIN))
            return;
    }
}

void Socket::begin_handshakes() {
    if (options_.timeout == std::chrono::seconds::zero())
        return;
    const std::lock_guard lock(mutex_);
    handshakes_end_ = Clock::now() + options_.timeout;
    changed_.notify_all();
}

LinkEnds Socket::link_ends(std::uint16_t server_port) {
    const auto on_open = [this, server_port](std::optional<Cipher> cipher) {
        const std::lock_guard lock(mutex_);
        facts_ = {connection_.get(), server_port, std::move(cipher)};
        state_ = State::kOpen;
        changed_.notify_all();
    };
    return {connection_.get(), stream_, bell_, on_open};
}

std::optional<WsCredentials> Socket::ask_caller(Question question) {
    std::unique_lock lock(mutex_);
    question_ = std::move(question);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !question_ || abandoned_; });
    return std::exchange(answer_, std::nullopt);
}

}  // namespace _kiv::ws
