#include "engines/xarn/src/xarn_env_func.h"

#include <linux/futex.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <array>
#include <climits>
#include <csignal>
#include <system_error>

#include "runtime/core/scope_exit.h"
#include "runtime/core/std/random.h"

namespace xarn {

namespace {

constexpr char kSource[] = "xarn";

int open_local_socket() {
    return checked(socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

/// Opened with the first bell and inherited from then on.
int ringing_socket() {
    static const int descriptor = open_local_socket();
    return descriptor;
}

}  // namespace

void fail(int error) {
    throw std::system_error(error, std::generic_category());
}

int checked(int result) {
    if (result == -1)
        fail(errno);
    return result;
}

std::uint64_t random_number() {
    std::array<std::uint8_t, sizeof(std::uint64_t)> bytes;
    if (const int error = zelt_random_bytes(bytes))
        fail(error);
    return zelt::load_little_endian<std::uint64_t>(bytes.data());
}

timespec to_timespec(Duration duration) noexcept {
    constexpr std::chrono::seconds kSecond{1};
    const std::chrono::nanoseconds time = std::max(duration, Duration::zero());
    return {time / kSecond, (time % kSecond).count()};
}

bool process_exists(pid_t process) noexcept {
    return kill(process, 0) == 0 || errno != ESRCH;
}

std::thread start_thread(const char* name, std::function<void()> body) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const zelt::ScopeExit restore([&] { pthread_sigmask(SIG_SETMASK, &before, nullptr); });
    return std::thread([name, body = std::move(body)] {
        pthread_setname_np(pthread_self(), name);
        body();
    });
}

SharedMutex::SharedMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int error = pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (error != 0)
        fail(error);
}

void SharedMutex::lock() {
    int error = pthread_mutex_lock(&mutex_);
    if (error == EOWNERDEAD)
        error = pthread_mutex_consistent(&mutex_);
    if (error != 0) {
        zelt_log_info(kSource, "Lock error (errno=%d).", error);
        fail(error);
    }
}

void SharedMutex::unlock() noexcept {
    if (const int error = pthread_mutex_unlock(&mutex_))
        zelt_log_info(kSource, "Unlock error (errno=%d).", error);
}

bool ChangeCounter::wait(std::uint32_t seen, Duration timeout) noexcept {
    const timespec time = to_timespec(timeout);
    ++waiters_;
    const bool interrupted = syscall(SYS_futex, &count_, FUTEX_WAIT, seen, &time) == -1 && errno == EINTR;
    --waiters_;
    return !interrupted;
}

void ChangeCounter::notify() noexcept {
    ++count_;
    if (waiters_ != 0)
        syscall(SYS_futex, &count_, FUTEX_WAKE, INT_MAX);
}

void Doorbell::Address::ring() const noexcept {
    // A full queue means that the bell is ringing already.
    sendto(ringing_socket(), "", 0, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&name), size);
}

Doorbell::Doorbell() : socket_(open_local_socket()) {
    ringing_socket();
    // Given no name, the kernel picks one that is not in the file system.
    address_.name.sun_family = AF_UNIX;
    auto* name = reinterpret_cast<sockaddr*>(&address_.name);
    checked(bind(socket_.get(), name, sizeof(sa_family_t)));
    checked(getsockname(socket_.get(), name, &address_.size));
}

void Doorbell::silence() noexcept {
    std::array<mmsghdr, 16> rings{};
    recvmmsg(socket_.get(), rings.data(), rings.size(), 0, nullptr);
}

}  // namespace xarn
