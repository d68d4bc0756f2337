#pragma once

// The steps that the connections of all transports share.

#include <netdb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "auth/interaction/notifications.h"

namespace _kiv::node {

/// Tells the transport's log lines what its settings are for.
inline constexpr char kConnectContext[] = "for creating connection";
/// No single call on a new socket blocks longer, so that a signal or the time-out is noticed.
inline constexpr std::uint32_t kConnectCallSeconds = 3;

/// Where to connect, and who is told of the steps. The listeners may be null.
struct ConnectTarget {
    std::string host;
    std::uint16_t port = 0;
    proto::interaction::listener::KivpHostnameResolutionEventListener* resolution_listener = nullptr;
    proto::interaction::listener::KivpConnectionEventListener* connection_listener = nullptr;
};

struct AddressListDeleter {
    void operator()(addrinfo* list) const noexcept { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

/// The target's stream addresses, of any family; null when it has none.
AddressList resolve_address(const ConnectTarget& target);
/// The numeric form of an internet address, and `host` for any other.
std::string address_text(const addrinfo& address, const std::string& host);
/// The port of an internet address, and `port` for any other.
std::uint16_t port_of(const addrinfo& address, std::uint16_t port);

/// Throws the `KivnException` of a connection that could not be made.
[[noreturn]] void fail_connection(zelt::_rt::Origin origin, std::string message);

/// Tells the target's listener how one connection gets on.
class ConnectProgress {
public:
    using Event = proto::interaction::KivpConnectionEvent;
    using Listener = proto::interaction::listener::KivpConnectionEventListener;

    /// `port` is the one that the attempt sends to, which over Xarn may not be the target's.
    ConnectProgress(const ConnectTarget& target, std::string address, std::uint16_t port);
    ConnectProgress(const ConnectTarget& target, std::string address)
        : ConnectProgress(target, std::move(address), target.port) {}

    Event& get_event() noexcept { return event_; }
    void report(void (Listener::*step)(const Event&)) const;
    /// Tells the user which host, address and port could not be reached, and why. An error number of 0 stands for
    /// the time-out or a signal, which have their own lines.
    void report_failure(const char* source, int error_number) const;
    /// Reports the last step's failure, and throws.
    [[noreturn]] void fail_to_connect(zelt::_rt::Origin origin, int error_number);

private:
    Listener* const listener_;
    const std::string host_;
    const std::uint16_t port_;
    Event event_;
};

/// Why one address gave no connection: the text of the exception, should it be the last, and the error number.
struct AttemptFailure {
    const char* what;
    int error_number = 0;
};
/// The failure of the connect step itself, which the listener hears of.
inline constexpr char kConnectFailed[] = "connect failed.";
/// Connects to one address, and says why not when it cannot.
using ConnectAttempt = std::function<std::optional<AttemptFailure>(const addrinfo&, ConnectProgress&)>;

/// Tries the addresses of the list in turn until one connects, and tells the user of each that does not. Throws the
/// `KivnException` of the last failure when none connects, or when a signal has come.
void connect_in_turn(zelt::_rt::Origin origin, const ConnectTarget& target, const AddressList& addresses,
                     const ConnectAttempt& attempt);

/// How the log speaks of a socket that is connecting.
struct ConnectingSocket {
    const char* source;
    const char* kind;  ///< "socket", or with its transport's name in front.
    std::string id;    ///< "sock=3, ", or empty.
    /// Cuts the wait of the next call, which would end after the time-out, to what is left of it. Empty for a call
    /// that waits as long as it is told.
    std::function<void(std::chrono::microseconds)> shorten_wait = {};
    /// The attempt gives each of its steps the whole time-out itself, and fails with ETIMEDOUT when one takes longer:
    /// then the loop does not count the time, which may be many time-outs over several addresses.
    bool keeps_time = false;
};

struct ConnectResult {
    bool connected = false;
    /// 0 when a signal or the time-out has ended the attempt.
    int error_number = 0;
};

/// Repeats `connect`, which works as the system call does, for as long as the connection is in progress, no signal has
/// come and the time-out has not passed. With a time-out of 0, one call decides. A call that finds the connection still
/// in progress is no failure, and is not logged as one.
ConnectResult connect_with_timeout(const ConnectingSocket& socket, std::uint32_t timeout_seconds,
                                   const std::function<int()>& connect);

}  // namespace _kiv::node
