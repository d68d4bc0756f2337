#include "transport/socket/web_socket.h"

#include <algorithm>
#include <span>

#include "engines/ws/ws_api.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "transport/socket_address.h"

namespace _kiv::transport {

using std::chrono::microseconds;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtWebSocketUtil";

struct TlsOption {
    std::string_view name;
    std::uint32_t mask;
};

// Numbers rather than OpenSSL's macros, so that a configuration means the same with each of its versions.
constexpr TlsOption kTlsOptions[] = {
    {"SSL_OP_SAFARI_ECDHE_ECDSA_BUG", 0x40},
    {"SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS", 0x800},
    {"SSL_OP_TLSEXT_PADDING", 0x10},
    {"SSL_OP_ALL", 0x8000'0854},
    {"SSL_OP_TLS_ROLLBACK_BUG", 0x80'0000},
    {"SSL_OP_CIPHER_SERVER_PREFERENCE", 0x40'0000},
    {"SSL_OP_NO_SSLv3", 0x200'0000},
    {"SSL_OP_NO_TLSv1", 0x400'0000},
    {"SSL_OP_NO_TLSv1_1", 0x1000'0000},
    {"SSL_OP_NO_TLSv1_2", 0x800'0000},
    {"SSL_OP_NO_DTLSv1", 0x400'0000},
    {"SSL_OP_NO_DTLSv1_2", 0x800'0000},
    {"SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION", 0x1'0000},
    {"SSL_OP_NO_COMPRESSION", 0x2'0000},
    {"SSL_OP_NO_QUERY_MTU", 0x1000},
    {"SSL_OP_COOKIE_EXCHANGE", 0x2000},
    {"SSL_OP_NO_TICKET", 0x4000},
    {"SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION", 0x4'0000},
    {"SSL_OP_LEGACY_SERVER_CONNECT", 0x4},
    {"SSL_OP_NO_ENCRYPT_THEN_MAC", 0x8'0000},
    {"SSL_OP_NO_RENEGOTIATION", 0x4000'0000},
};

std::span<const TlsOption> ssl_op_table;

template <int Option>
int set_wait(int slot, microseconds wait) {
    const timeval time = to_timeval(wait);
    return ws_socket_setsockopt(slot, Option, &time, sizeof time);
}

std::optional<microseconds> round_trip_time(int slot) {
    return tcp_round_trip_time(ws_socket_get_fd(slot));
}

/// `getsockname` or `getpeername` of the connection under a slot.
template <AddressQuery Query>
int query_slot(int slot, sockaddr* address, socklen_t* size) {
    const int descriptor = ws_socket_get_fd(slot);
    if (descriptor >= 0)
        return Query(descriptor, address, size);
    errno = ENOTSOCK;
    return -1;
}

constexpr SocketBackend kBackend{
    .kind = TransportKind::kWebSocket,
    .source = kSource,
    .noun = "WebSocket socket",
    .unbound_at_send = "No socket is bound.",
    .unbound_at_receive = "No socket is bound.",
    .receive_error = "WebSocket error in receiving on a socket.",
    .send = ws_socket_send,
    .receive = ws_socket_recv,
    .shutdown = ws_socket_shutdown,
    .close = ws_socket_close,
    .set_send_timeout = set_wait<kWsSendTimeout>,
    .set_receive_timeout = set_wait<kWsReceiveTimeout>,
    .round_trip_time = round_trip_time,
};

}  // namespace

KivtWebSocketUtil::KivtWebSocketUtil(int slot, bool secure)
    : RefusesTransfer(kBackend, slot),
      texts_{kind_name(secure), get_local_address_text(slot), get_peer_address_text(slot)},
      server_port_(static_cast<std::uint16_t>(std::max(ws_socket_get_server_port(slot), 0))) {
    statistics_.set_socket(slot);
}

bool KivtWebSocketUtil::bound_to_port(std::uint16_t port, std::uint16_t /*engine_port*/) const {
    return get_local_port(hold_socket().socket()) == port;
}

// Not the peer's port, which behind a proxy is the proxy's.
std::uint16_t KivtWebSocketUtil::get_server_port(bool /*server_side*/) const {
    return server_port_;
}

std::string KivtWebSocketUtil::get_local_address_text(int slot) {
    return query_address_text(kSource, query_slot<getsockname>, slot);
}

std::string KivtWebSocketUtil::get_peer_address_text(int slot) {
    return query_address_text(kSource, query_slot<getpeername>, slot);
}

std::uint16_t KivtWebSocketUtil::get_local_port(int slot) {
    return query_port(kSource, query_slot<getsockname>, slot);
}

std::uint16_t KivtWebSocketUtil::get_peer_port(int slot) {
    return query_port(kSource, query_slot<getpeername>, slot);
}

int KivtWebSocketUtil::set_socket_timeout(int slot, std::uint32_t seconds, std::uint32_t specified,
                                          const char* context) {
    return apply_io_timeout(kBackend, slot, seconds, specified, context);
}

int KivtWebSocketUtil::set_socket_short_recv_timeout(int slot, std::uint32_t seconds, const char* context) {
    return apply_short_recv_timeout(kBackend, slot, seconds, context);
}

std::uint32_t KivtWebSocketUtil::get_short_recv_timeout_usec(int slot, std::uint32_t seconds) {
    return static_cast<std::uint32_t>(short_recv_timeout_for(round_trip_time(slot), seconds).count());
}

std::string KivtWebSocketUtil::get_cipher_name(int slot) {
    return ws_socket_get_cipher_name(slot).value_or("");
}

std::string KivtWebSocketUtil::get_cipher_description(int slot) {
    return ws_socket_get_cipher_desc(slot).value_or("");
}

void KivtWebSocketUtil::build_ssl_op_table() noexcept {
    ssl_op_table = kTlsOptions;
}

std::uint32_t KivtWebSocketUtil::get_openssl_opts(const std::string& names) {
    zelt_log_debug(kSource, "get_openssl_opts %s", names.c_str());
    std::uint32_t mask = 0;
    for (std::string_view rest = names, name; zelt::_rt::zelt_strsep_any(rest, ":", name);)
        mask |= get_openssl_op(name);
    zelt_log_debug(kSource, "get_openssl_opts %08X (as_long)", mask);
    return mask;
}

std::uint32_t KivtWebSocketUtil::get_openssl_op(std::string_view name) noexcept {
    const auto found = std::ranges::find(ssl_op_table, name, &TlsOption::name);
    return found == ssl_op_table.end() ? 0 : found->mask;
}

}  // namespace _kiv::transport
