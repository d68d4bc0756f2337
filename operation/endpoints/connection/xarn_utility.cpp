#include "operation/endpoints/connection/xarn_utility.h"

#include <chrono>
#include <cinttypes>
#include <limits>

#include "product/services/system.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "transport/socket/xarn_socket.h"

namespace _kiv::node {
namespace {

using _rt::KivSystem;
using transport::KivtXarnUtil;
using Listener = ConnectProgress::Listener;

constexpr char kSource[] = "_kiv::node::KivnEndPointXarnUtility";

/// Sets no segment size, like any negative one, and is logged as 0.
constexpr std::int32_t kUnspecifiedMss = -2;

std::int64_t engine_size(std::uint64_t size) noexcept {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::int64_t>::max()));
}

AddressList resolve_or_fail(const ConnectTarget& target, const char* complaint) {
    AddressList address = resolve_address(target);
    if (!address)
        fail_connection(kSource, complaint);
    return address;
}

/// The segment size is discovered while the first messages travel, so nothing waits for it here.
ConnectResult connect_socket(int handle, const addrinfo& address, const proto::ConnectionSettings& settings) {
    const transport::Clock::time_point start = transport::Clock::now();
    const ConnectResult result = connect_with_timeout(
        {kSource, "Xarn socket", zelt::_rt::format_text("sock=%d, ", handle),
         [handle](std::chrono::microseconds wait) { KivtXarnUtil::set_send_wait(handle, wait); }},
        settings.timeout, [&] { return xarn_socket_connect(handle, address.ai_addr, address.ai_addrlen); });
    if (result.connected)
        zelt_log_debug(kSource, "connect xarn_mss_detected (mss specified=%d, elapsed=%" PRId64 " usec).",
                       settings.xarn.mss == kUnspecifiedMss ? 0 : settings.xarn.mss,
                       transport::time_since(start).count());
    return result;
}

}  // namespace

int KivnEndPointXarnUtility::connect(const ConnectTarget& target, std::uint16_t udp_port,
                                     const proto::ConnectionSettings& settings) {
    ConnectTarget udp_target = target;
    udp_target.port = udp_port;
    const AddressList physical = resolve_or_fail(udp_target, "getaddrinfo to retrieve address failed.");
    const AddressList logical = resolve_or_fail(target, "getaddrinfo to retrieve logical address failed.");
    int handle = -1;
    connect_in_turn(kSource, target, physical, [&](const addrinfo& address, ConnectProgress& progress) {
        return connect_to(address, *logical, settings, progress, handle);
    });
    return handle;
}

// Each physical address has an instance of its own, which lasts as long as the process.
std::optional<AttemptFailure> KivnEndPointXarnUtility::connect_to(const addrinfo& physical, const addrinfo& logical,
                                                                  const proto::ConnectionSettings& settings,
                                                                  ConnectProgress& progress, int& connected) {
    xarn::Instance* const instance = xarn_instance_new(physical.ai_addr, xarn::InstanceMode::kClient,
                                                       engine_size(settings.xarn.extension_buffer_size));
    if (!instance)
        return AttemptFailure{"Xarn instance failed.", errno};
    if (!set_affinity(instance))
        return AttemptFailure{"Setting Xarn instance up failed.", errno};

    progress.report(&Listener::on_connect_started);
    const int handle = xarn_socket_new(instance);
    if (handle < 0)
        return AttemptFailure{"Xarn session failed.", errno};
    zelt::ScopeExit close_on_failure([handle] { xarn_socket_close(handle); });
    progress.report(&Listener::on_socket_created);

    progress.report(&Listener::on_socket_opened);
    if (!setup(handle, settings))
        return AttemptFailure{"socket setup failed.", errno};
    progress.report(&Listener::on_socket_setup);

    progress.report(&Listener::on_connecting);
    if (const ConnectResult result = connect_socket(handle, logical, settings); !result.connected)
        return AttemptFailure{kConnectFailed, result.error_number};
    progress.report(&Listener::on_connected);
    close_on_failure.dismiss();
    connected = handle;
    return std::nullopt;
}

bool KivnEndPointXarnUtility::set_affinity(xarn::Instance* instance) {
    if (!KivSystem::select_transport_processor())
        return true;
    int processor = -1;
    if (xarn_instance_get_cpu_affinity(instance, &processor) != 0)
        return false;
    if (processor != -1)
        return true;
    processor = static_cast<int>(KivSystem::next_transport_processor());
    if (xarn_instance_set_cpu_affinity(instance, processor) != 0)
        return false;
    zelt_log_info(kSource, "Xarn affinity for a CPU core (#%d) was set.", processor);
    return true;
}

// The engine has no use for a target throughput.
bool KivnEndPointXarnUtility::setup(int handle, const proto::ConnectionSettings& settings) {
    const proto::XarnConnectionSettings& wanted = settings.xarn;
    const std::int64_t send_buffer = engine_size(wanted.send_buffer);
    const std::int64_t receive_buffer = engine_size(wanted.receive_buffer);
    if (KivtXarnUtil::set_socket_timeout(handle, settings.timeout, kConnectCallSeconds, kConnectContext) != 0 ||
        KivtXarnUtil::set_congestion_mode(handle, wanted.congestion_control) != 0 ||
        KivtXarnUtil::set_send_buffer_size(handle, send_buffer, kConnectContext) != 0 ||
        KivtXarnUtil::set_recv_buffer_size(handle, receive_buffer, kConnectContext) != 0 ||
        (wanted.mss >= 0 && KivtXarnUtil::set_mss(handle, wanted.mss, kConnectContext) != 0) ||
        KivtXarnUtil::set_pace_control(handle, wanted.pace_control, kConnectContext) != 0)
        return false;
    zelt_log_debug(kSource, "setup (Xarn congctrl=%s, sndbuf=%" PRId64 ", rcvbuf=%" PRId64 ", mss=%d, pctrl=%d).",
                   wanted.congestion_control.c_str(), send_buffer, receive_buffer, wanted.mss, wanted.pace_control);
    return true;
}

}  // namespace _kiv::node
