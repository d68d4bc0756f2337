#include "transport/socket/tcp_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <fstream>
#include <limits>

#include "runtime/core/std/log.h"
#include "transport/socket_address.h"

namespace _kiv::transport {

using std::chrono::microseconds;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtSocketUtil";

template <class Value>
int set_option(int descriptor, int level, int option, const Value& value) noexcept {
    return setsockopt(descriptor, level, option, &value, sizeof value);
}

template <int Option>
int set_wait(int descriptor, microseconds wait) noexcept {
    return set_option(descriptor, SOL_SOCKET, Option, to_timeval(wait));
}

constexpr SocketBackend kBackend{
    .kind = TransportKind::kTcp,
    .source = kSource,
    .noun = "socket",
    .unbound_at_send = "No socket is bound at _send.",
    .unbound_at_receive = "No socket is bound at _recv.",
    .receive_error = "Socket error in receiving on a socket.",
    .send = [](int socket, zelt::ByteView bytes) { return ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); },
    .receive = [](int socket, zelt::MutableByteView buffer) { return ::recv(socket, buffer.data(), buffer.size(), 0); },
    .shutdown = [](int socket) { return ::shutdown(socket, SHUT_RDWR); },
    .close = ::close,
    .set_send_timeout = set_wait<SO_SNDTIMEO>,
    .set_receive_timeout = set_wait<SO_RCVTIMEO>,
    .round_trip_time = tcp_round_trip_time,
};

int set_buffer_size(int descriptor, int option, const char* direction, std::int64_t size, const char* context) {
    // The kernel takes an int, and caps it by itself.
    const auto capped = static_cast<int>(std::clamp<std::int64_t>(size, 0, std::numeric_limits<int>::max()));
    const int result = set_option(descriptor, SOL_SOCKET, option, capped);
    if (result != 0)
        zelt_log_info(kSource, "Transport %s buffer %s : %" PRId64 ".", direction, context, size);
    return result;
}

std::string first_line_of(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

}  // namespace

KivtSocketUtil::KivtSocketUtil(int descriptor)
    : RefusesTransfer(kBackend, descriptor),
      texts_{kind_name(), get_local_address_text(descriptor), get_peer_address_text(descriptor)} {
    // Messages are written whole. Holding one back until the last is acknowledged would only add the peer's delay.
    set_option(descriptor, IPPROTO_TCP, TCP_NODELAY, 1);
    statistics_.set_socket(descriptor);
}

bool KivtSocketUtil::bound_to_port(std::uint16_t port, std::uint16_t /*engine_port*/) const {
    return get_local_port(hold_socket().socket()) == port;
}

std::uint16_t KivtSocketUtil::get_server_port(bool server_side) const {
    const auto held = hold_socket();
    return server_side ? get_local_port(held.socket()) : get_peer_port(held.socket());
}

std::string KivtSocketUtil::get_local_address_text(int descriptor) {
    return query_address_text(kSource, getsockname, descriptor);
}

std::string KivtSocketUtil::get_peer_address_text(int descriptor) {
    return query_address_text(kSource, getpeername, descriptor);
}

std::uint16_t KivtSocketUtil::get_local_port(int descriptor) {
    return query_port(kSource, getsockname, descriptor);
}

std::uint16_t KivtSocketUtil::get_peer_port(int descriptor) {
    return query_port(kSource, getpeername, descriptor);
}

int KivtSocketUtil::set_socket_timeout(int descriptor, std::uint32_t seconds, std::uint32_t specified,
                                       const char* context) {
    return apply_io_timeout(kBackend, descriptor, seconds, specified, context);
}

int KivtSocketUtil::set_socket_short_recv_timeout(int descriptor, std::uint32_t seconds, const char* context) {
    return apply_short_recv_timeout(kBackend, descriptor, seconds, context);
}

int KivtSocketUtil::set_send_wait(int descriptor, std::chrono::microseconds wait) {
    return kBackend.set_send_timeout(descriptor, wait);
}

int KivtSocketUtil::set_send_buffer_size(int descriptor, std::int64_t size, const char* context) {
    return set_buffer_size(descriptor, SO_SNDBUF, "sending", size, context);
}

int KivtSocketUtil::set_recv_buffer_size(int descriptor, std::int64_t size, const char* context) {
    return set_buffer_size(descriptor, SO_RCVBUF, "receiving", size, context);
}

int KivtSocketUtil::set_congestion_control(int descriptor, const std::string& algorithm, const char* context) {
    if (algorithm.empty())
        return 0;
    const int result = setsockopt(descriptor, IPPROTO_TCP, TCP_CONGESTION, algorithm.c_str(),
                                  static_cast<socklen_t>(algorithm.size() + 1));
    if (result == 0)
        zelt_log_info(kSource, "congCtrl at socket set : %s", algorithm.c_str());
    else
        zelt_log_info(kSource, "TCP congestion control %s : %s.", context, algorithm.c_str());
    return result;
}

std::uint32_t KivtSocketUtil::get_short_recv_timeout_usec(int descriptor, std::uint32_t seconds) {
    return static_cast<std::uint32_t>(short_recv_timeout_for(tcp_round_trip_time(descriptor), seconds).count());
}

std::string KivtSocketUtil::get_allowed_congestion_controls() {
    return first_line_of("/proc/sys/net/ipv4/tcp_allowed_congestion_control");
}

std::string KivtSocketUtil::get_congestion_control() {
    return first_line_of("/proc/sys/net/ipv4/tcp_congestion_control");
}

}  // namespace _kiv::transport
