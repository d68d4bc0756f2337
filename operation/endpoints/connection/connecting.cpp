#include "operation/endpoints/connection/connecting.h"

#include <netinet/in.h>

#include <cerrno>
#include <chrono>

#include "operation/endpoints/exception.h"
#include "product/services/address_utility.h"
#include "product/services/signals.h"
#include "protocol/base/exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::node {
namespace {

using _kiv::driver::remove::interaction::printable;
using transport::KivtUtility;
using zelt::_rt::Origin;
using Clock = std::chrono::steady_clock;

constexpr char kSource[] = "_kiv::node::KivnEndPointUtility";
using std::chrono::microseconds;

/// A wait of 0 would be one without end.
constexpr microseconds kShortestWait{1'000};

/// An interrupted call leaves the connection going on, too.
bool is_in_progress(int error_number) {
    return error_number == EAGAIN || error_number == EALREADY || error_number == EINPROGRESS || error_number == EINTR;
}

bool is_stopped_by_signal(const ConnectingSocket& socket) {
    const int number = _std::signal::stored_signal();
    if (number <= 0)
        return false;
    zelt_log_info(socket.source, "Stop connecting on a %s by a signal (%ssignum=%d).", socket.kind, socket.id.c_str(),
                  number);
    if (!_std::signal::is_sighup(number))
        return true;
    _std::signal::raise_default(number);
    return false;
}

}  // namespace

AddressList resolve_address(const ConnectTarget& target) {
    proto::interaction::KivpHostnameResolutionEvent event;
    event.set_target(target.host, target.port);
    if (target.resolution_listener)
        target.resolution_listener->on_resolving(event);

    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    event.set_result(getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &found));
    AddressList addresses(event.get_result() == 0 ? found : nullptr);
    if (!addresses)
        zelt_log_info(kSource, "No address of %s is found (%s).", printable(target.host).c_str(),
                      gai_strerror(event.get_result()));

    if (target.resolution_listener)
        target.resolution_listener->on_resolved(event);
    return addresses;
}

std::string address_text(const addrinfo& address, const std::string& host) {
    if (address.ai_family == AF_INET)
        return KivtUtility::inet_addr_to_text(reinterpret_cast<const sockaddr_in*>(address.ai_addr)->sin_addr);
    if (address.ai_family == AF_INET6)
        return KivtUtility::inet6_addr_to_text(reinterpret_cast<const sockaddr_in6*>(address.ai_addr)->sin6_addr);
    return host;
}

std::uint16_t port_of(const addrinfo& address, std::uint16_t port) {
    if (address.ai_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(address.ai_addr)->sin_port);
    if (address.ai_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address.ai_addr)->sin6_port);
    return port;
}

void fail_connection(Origin origin, std::string message) {
    throw KivnException(origin, std::move(message), proto::KivpException(origin, reason::kConnectFailed));
}

ConnectProgress::ConnectProgress(const ConnectTarget& target, std::string address, std::uint16_t port)
    : listener_(target.connection_listener), host_(target.host), port_(port) {
    event_.set_address(std::move(address));
    event_.set_port(target.port);
}

void ConnectProgress::report(void (Listener::*step)(const Event&)) const {
    if (listener_)
        (listener_->*step)(event_);
}

void ConnectProgress::report_failure(const char* source, int error_number) const {
    const std::string reason = error_number == 0 ? "given up" : zelt::_rt::zelt_strerror_text(error_number);
    const std::string& address = event_.get_address();
    if (address == host_)
        zelt_log_info(source, "Connecting to %s port %u was failed: %s.", printable(address).c_str(), port_,
                      reason.c_str());
    else
        zelt_log_info(source, "Connecting to %s (%s) port %u was failed: %s.", printable(host_).c_str(),
                      address.c_str(), port_, reason.c_str());
}

void ConnectProgress::fail_to_connect(Origin origin, int error_number) {
    event_.set_errno(error_number);
    report(&Listener::on_connect_failed);
    fail_connection(origin, "connect failed.");
}

void connect_in_turn(Origin origin, const ConnectTarget& target, const AddressList& addresses,
                     const ConnectAttempt& attempt) {
    // A name may stand for an address that nothing listens on, such as ::1 beside 127.0.0.1: each is tried in turn.
    for (const addrinfo* address = addresses.get();; address = address->ai_next) {
        ConnectProgress progress(target, address_text(*address, target.host), port_of(*address, target.port));
        const std::optional<AttemptFailure> failure = attempt(*address, progress);
        if (!failure)
            return;
        progress.report_failure(origin.source, failure->error_number);
        if (address->ai_next && _std::signal::stored_signal() <= 0)
            continue;
        if (failure->what == kConnectFailed)
            progress.fail_to_connect(origin, failure->error_number);
        progress.get_event().set_errno(failure->error_number);
        fail_connection(origin, failure->what);
    }
}

ConnectResult connect_with_timeout(const ConnectingSocket& socket, std::uint32_t timeout_seconds,
                                   const std::function<int()>& connect) {
    const Clock::time_point start = Clock::now();
    const std::chrono::seconds timeout(timeout_seconds);
    // As the connection's set-up has made each call wait.
    const std::chrono::seconds call_wait = std::min(timeout, std::chrono::seconds(kConnectCallSeconds));
    // Rounded, because a call that blocks for whole seconds may return a tick early.
    const auto elapsed = [&] { return std::chrono::round<std::chrono::seconds>(Clock::now() - start).count(); };
    const auto timed_out = [&](long long seconds) {
        zelt_log_info(socket.source, "A transport on a %s connecting was timed out (%selapsed=%lld sec).", socket.kind,
                      socket.id.c_str(), seconds);
        return ConnectResult{};
    };
    while (connect() < 0) {
        const int error_number = errno;
        if (timeout_seconds == 0)
            return {.error_number = error_number};
        const bool in_progress = is_in_progress(error_number);
        const bool out_of_time = socket.keeps_time && error_number == ETIMEDOUT;
        if (!in_progress && !out_of_time)
            zelt_log_info(socket.source, "Error in connecting on a %s (%serrno=%d).", socket.kind, socket.id.c_str(),
                          error_number);
        // A signal ends the attempt, whatever became of the call.
        if (is_stopped_by_signal(socket))
            return {};
        if (out_of_time)
            return timed_out(elapsed());
        if (!in_progress)
            return {.error_number = error_number};

        if (const long long seconds = elapsed(); !socket.keeps_time && seconds >= timeout_seconds)
            return timed_out(seconds);
        const auto left = std::chrono::duration_cast<microseconds>(timeout - (Clock::now() - start));
        if (socket.shorten_wait && left < call_wait)
            socket.shorten_wait(std::max(left, kShortestWait));
    }
    return {.connected = true};
}

}  // namespace _kiv::node
