#include "transport/statistics/tcp_statistics.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "runtime/core/strings.h"
#include "transport/socket_address.h"

namespace _kiv::transport {

using zelt::_rt::format_text;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtSocketUtilStatistics";

}  // namespace

std::optional<TcpInfo> TcpInfo::of(int descriptor) noexcept {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return std::nullopt;
    return TcpInfo{.cwnd = info.tcpi_snd_mss * info.tcpi_snd_cwnd,
                   .rtt = info.tcpi_rtt,
                   .retrans = info.tcpi_retrans,
                   .rcv_space = info.tcpi_rcv_space,
                   .snd_mss = info.tcpi_snd_mss,
                   .rcv_mss = info.tcpi_rcv_mss};
}

std::optional<std::chrono::microseconds> tcp_round_trip_time(int descriptor) noexcept {
    const std::optional<TcpInfo> info = TcpInfo::of(descriptor);
    return info ? std::optional(std::chrono::microseconds(info->rtt)) : std::nullopt;
}

void KivtSocketUtilStatistics::set_socket(int descriptor) {
    socket_ = descriptor;
    update_description(query_address_text(kSource, getsockname, descriptor),
                       query_address_text(kSource, getpeername, descriptor));
}

std::string KivtSocketUtilStatistics::label() const {
    return format_text("Socket %d", socket_);
}

std::string KivtSocketUtilStatistics::describe_link(double average_tx_throughput) const {
    const TcpInfo info = TcpInfo::of(socket_).value_or(TcpInfo{});
    int send_buffer = 0;
    socklen_t size = sizeof send_buffer;
    getsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &send_buffer, &size);
    return format_text("Cwnd %u bytes, Sndbuf %d bytes, Avg %f bps, RTT %u usec, Retrans %u", info.cwnd, send_buffer,
                       average_tx_throughput, info.rtt, info.retrans);
}

std::string TcpStatisticsTraits::link_columns(const Statistics& sample) {
    return format_text("%u, %u, %u", sample.get_cwnd(), sample.get_rtt(), sample.get_retrans());
}

}  // namespace _kiv::transport
