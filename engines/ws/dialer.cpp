/*
 * Opens the TCP connection to a server, either directly or through a tunnel that an HTTP proxy
 * grants on a CONNECT request. A proxy that asks for credentials gets a new connection and a new
 * request with an answer to its challenge. The sockets are non-blocking, so connecting, writing
 * and reading all wait in `await`, which keeps the time-out and also watches the bell that cancels
 * the attempt. Failures leave as exceptions that carry an error number.
 */
#include "engines/ws/dialer.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <memory>

#include "engines/ws/proxy/authorization.h"
#include "runtime/core/exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/random.h"
#include "runtime/core/strings.h"

namespace _kiv::ws {
namespace {

using _kiv::driver::remove::interaction::printable;
using zelt::Descriptor;
using zelt::retry_interrupted;
using zelt::SecretText;
using zelt::_rt::equals_ignore_case;

constexpr char kSource[] = "_kiv::ws::Dialer";

/// One answer, and a second for a nonce that has gone stale while the user was typing.
constexpr int kMostAnswers = 2;

constexpr int kUnauthorized = 401;

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

/// `whose` is "server" or "proxy".
AddressList resolve(const Address& address, std::string_view whose) {
    addrinfo hints{};
    // The family stays 0, which is AF_UNSPEC, so IPv4 and IPv6 addresses both come back. Without a
    // socket type each address could be listed several times, once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The result is not an errno value, so a fixed error number goes to the caller and the
    // resolver's own text into the reason.
    if (const int result = getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found))
        refuse_connection(EHOSTUNREACH, "The name of the " + std::string(whose) + ", " + printable(address.host) +
                                            ", was not found: " + gai_strerror(result));
    return {found, freeaddrinfo};
}

/// A name may stand for an address that nothing listens on, such as ::1 beside 127.0.0.1, before one that answers: the
/// user hears of each, as over the other transports.
void report_failure(const Address& address, const addrinfo& candidate, int error) {
    std::array<char, NI_MAXHOST> number{};
    if (getnameinfo(candidate.ai_addr, candidate.ai_addrlen, number.data(), number.size(), nullptr, 0,
                    NI_NUMERICHOST) != 0 ||
        address.host == number.data())
        zelt_log_info(kSource, "Connecting to %s port %u was failed: %s.", printable(address.host).c_str(),
                      address.port, zelt::_rt::zelt_strerror_text(error).c_str());
    else
        zelt_log_info(kSource, "Connecting to %s (%s) port %u was failed: %s.", printable(address.host).c_str(),
                      number.data(), address.port, zelt::_rt::zelt_strerror_text(error).c_str());
}

// Tells how a non-blocking `connect` ended, once the socket is writable: 0, or the error that the
// kernel kept for it.
int pending_error(int descriptor) {
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

std::string make_client_nonce() {
    std::array<std::uint8_t, 16> bytes{};
    if (const int error = zelt_random_bytes(bytes))
        fail(error, "No random bytes for a nonce");
    return zelt::_rt::zelt_hex_dump(bytes);
}

// An empty `authorization` leaves its field out, as in the first request, which finds out whether
// the proxy asks for credentials at all.
SecretText connect_request(const std::string& target, const SecretText& authorization) {
    SecretText request("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n");
    if (!authorization.empty()) {
        request.append("Proxy-Authorization: ");
        request.append(authorization.view());
        request.append("\r\n");
    }
    request.append("\r\n");
    return request;
}

}  // namespace

Descriptor Dialer::dial(const Address& server, const WsProxyOptions& route) const {
    // The name goes into request lines and fields as it is.
    if (server.host.empty() || std::ranges::any_of(server.host, [](char c) { return is_control(c) || c == ' '; }))
        fail(EINVAL, "The host name is not valid");
    std::optional<Proxy> proxy = choose_proxy(route, server.host);
    return proxy ? tunnel_through(std::move(*proxy), server) : connect_to(server, "server");
}

Descriptor Dialer::connect_to(const Address& address, std::string_view whose) const {
    const AddressList candidates = resolve(address, whose);
    // This value stands only if there is no address to try.
    int error = EHOSTUNREACH;
    for (const addrinfo* candidate = candidates.get(); candidate; candidate = candidate->ai_next) {
        Descriptor connection(socket(candidate->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        // If `socket` fails, `connect` is skipped and errno is still that of `socket`.
        error = connection && connect(connection.get(), candidate->ai_addr, candidate->ai_addrlen) == 0 ? 0 : errno;
        // The usual start of a non-blocking connection. Writable means that the attempt is over,
        // not that it succeeded, so the pending error decides.
        if (error == EINPROGRESS)
            error = await(connection.get(), POLLOUT) ? pending_error(connection.get()) : ETIMEDOUT;
        if (error == 0)
            return connection;
        report_failure(address, *candidate, error);
    }
    // The error is that of the last address tried; those of the others are only in the log.
    fail(error, "No connection to the " + std::string(whose) + " " + printable(address.text()));
}

Descriptor Dialer::tunnel_through(Proxy proxy, const Address& server) const {
    const std::string target = server.authority();
    SecretText authorization;
    // Round 0 goes without credentials and round 1 with them. Round 2 follows only if the new
    // challenge says that the nonce was stale, and a refusal there is final, so there are at most
    // three requests.
    for (int answers = 0;; ++answers) {
        // A connection for each request: then a refusal's body need not be read, and no prompt outlasts the proxy's
        // patience.
        Descriptor connection = connect_to(proxy.address, "proxy");
        write(connection.get(), connect_request(target, authorization).bytes());
        const ProxyReply reply = read_reply(connection.get());
        if (reply.is_success())
            return connection;
        connection.reset();
        // Some proxies refuse credentials with the 401 of a server, not with another challenge.
        if (reply.status == kUnauthorized && !authorization.empty())
            fail(EACCES, "The proxy refused the credentials");
        if (!reply.wants_credentials())
            refuse_connection(ECONNREFUSED, "The proxy answered with status " + std::to_string(reply.status));

        const Challenge* const challenge = choose_challenge(reply.challenges);
        if (!challenge)
            fail(EACCES, "The proxy offers neither Basic nor Digest authentication");
        if (answers == kMostAnswers || (answers > 0 && !equals_ignore_case(challenge->parameter("stale"), "true")))
            fail(EACCES, "The proxy refused the credentials");
        // Kept in `proxy` from round to round, so a stale nonce is answered with the same
        // credentials and the user is asked no more than once.
        if (!proxy.credentials)
            proxy.credentials = ask_(proxy.address.host, std::string(challenge->parameter("realm")));
        if (!proxy.credentials) {
            // The caller gives the connection up when its user's answer was cut short: the proxy is not to blame.
            if (cancel_.has_rung())
                fail(ECANCELED, "The connection was given up");
            fail(EACCES, "The proxy wants credentials");
        }
        // A Digest answer covers the method and the target, so both must match the request line
        // that `connect_request` writes. Our own nonce is made anew for each answer.
        authorization = authorization_for(*challenge, *proxy.credentials, {"CONNECT", target, make_client_nonce()});
    }
}

void Dialer::write(int connection, zelt::ByteView bytes) const {
    while (!bytes.empty()) {
        if (!await(connection, POLLOUT))
            fail(ETIMEDOUT, "The request did not reach the proxy");
        // `send` may take only a part, and the loop goes on with the rest. MSG_NOSIGNAL makes a
        // closed connection fail with EPIPE, where SIGPIPE would by default end the process.
        const ssize_t count = send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count >= 0)
            bytes = bytes.subspan(static_cast<std::size_t>(count));
        else if (errno != EAGAIN)
            fail(errno, "The request did not reach the proxy");
    }
}

ProxyReply Dialer::read_reply(int connection) const {
    std::string head;
    const auto missing = [&] { return head.empty() ? "The proxy did not answer" : "The proxy's answer was cut short"; };
    // Byte by byte, since what follows the head belongs to the tunnel.
    while (!is_whole_head(head) && head.size() < kMaxProxyReplySize) {
        char byte = 0;
        // Reads first and waits only when nothing is there, so bytes that arrived together do not
        // cost a `poll` each.
        const ssize_t count = recv(connection, &byte, 1, 0);
        if (count > 0)
            head += byte;
        else if (count < 0 && errno != EAGAIN)
            fail(errno, missing());
        else if (count < 0 && !await(connection, POLLIN))
            fail(ETIMEDOUT, missing());
        else if (count == 0)
            refuse_connection(ECONNRESET, head.empty() ? "The proxy closed the connection without an answer"
                                                       : "The proxy closed the connection in the middle of its answer");
    }
    // The loop also ends at the size limit, so the head may be incomplete here.
    std::optional<ProxyReply> reply = parse_proxy_reply(head);
    if (!reply)
        fail(EPROTO, "The proxy's answer is not HTTP, or is too long");
    return std::move(*reply);
}

bool Dialer::await(int descriptor, short events) const {
    std::array<pollfd, 2> watched{{{descriptor, events, 0}, {cancel_.descriptor(), POLLIN, 0}}};
    // For `poll`, -1 means no limit and 0 would mean no wait at all. A time-out of 30 seconds
    // becomes 30000.
    const int limit =
        timeout_ == std::chrono::seconds::zero() ? -1 : static_cast<int>(std::chrono::milliseconds(timeout_).count());
    const int ready = retry_interrupted([&] { return poll(watched.data(), watched.size(), limit); });
    if (ready < 0)
        fail(errno, "Waiting for the connection failed");
    // Looked at before the socket's result, so the bell wins when both are ready. It stays
    // readable until silenced, so later waits fail as well.
    if (watched.back().revents != 0)
        fail(ECANCELED, "The connection was given up");
    // Also true for POLLERR and POLLHUP, which `poll` reports unasked; the caller's next call on
    // the socket then meets the error.
    return ready > 0;
}

}  // namespace _kiv::ws
