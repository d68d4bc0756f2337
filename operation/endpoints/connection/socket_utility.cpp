#include "operation/endpoints/connection/socket_utility.h"

#include <sys/socket.h>

#include <cinttypes>

#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "transport/socket/tcp_socket.h"

namespace _kiv::node {
namespace {

using transport::KivtSocketUtil;
using Listener = ConnectProgress::Listener;

constexpr char kSource[] = "_kiv::node::KivnEndPointSocketUtility";

}  // namespace

zelt::Descriptor KivnEndPointSocketUtility::connect(const ConnectTarget& target,
                                                    const proto::ConnectionSettings& settings) {
    const AddressList addresses = resolve_address(target);
    if (!addresses)
        fail_connection(kSource, "getaddrinfo to retrieve address failed.");
    zelt::Descriptor socket;
    connect_in_turn(kSource, target, addresses, [&](const addrinfo& address, ConnectProgress& progress) {
        return connect_to(address, settings, progress, socket);
    });
    return socket;
}

std::optional<AttemptFailure> KivnEndPointSocketUtility::connect_to(const addrinfo& address,
                                                                    const proto::ConnectionSettings& settings,
                                                                    ConnectProgress& progress,
                                                                    zelt::Descriptor& connected) {
    progress.report(&Listener::on_connect_started);
    zelt::Descriptor socket(::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol));
    if (!socket)
        return AttemptFailure{"socket failed.", errno};
    progress.report(&Listener::on_socket_created);

    progress.report(&Listener::on_socket_opened);
    if (!setup(socket.get(), settings))
        return AttemptFailure{"socket setup failed.", errno};
    progress.report(&Listener::on_socket_setup);

    progress.report(&Listener::on_connecting);
    const ConnectResult result = connect_with_timeout(
        {kSource, "socket", zelt::_rt::format_text("sock=%d, ", socket.get()),
         [&](std::chrono::microseconds wait) { KivtSocketUtil::set_send_wait(socket.get(), wait); }},
        settings.timeout, [&] { return ::connect(socket.get(), address.ai_addr, address.ai_addrlen); });
    if (!result.connected)
        return AttemptFailure{kConnectFailed, result.error_number};
    progress.report(&Listener::on_connected);
    connected = std::move(socket);
    return std::nullopt;
}

bool KivnEndPointSocketUtility::setup(int descriptor, const proto::ConnectionSettings& settings) {
    if (const std::uint64_t size = settings.tcp.send_buffer; size == 0) {
        zelt_log_debug(kSource, "setup No SO_SNDBUF.");
    } else {
        zelt_log_debug(kSource, "setup SO_SNDBUF %" PRIu64 ".", size);
        if (KivtSocketUtil::set_send_buffer_size(descriptor, static_cast<std::int64_t>(size), kConnectContext) != 0)
            return false;
    }
    return KivtSocketUtil::set_socket_timeout(descriptor, settings.timeout, kConnectCallSeconds, kConnectContext) == 0;
}

}  // namespace _kiv::node
