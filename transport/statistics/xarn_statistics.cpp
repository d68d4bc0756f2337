#include "transport/statistics/xarn_statistics.h"

#include <cinttypes>
#include <climits>

#include "runtime/core/strings.h"
#include "transport/socket_address.h"

namespace _kiv::transport {

using zelt::_rt::format_text;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtXarnUtilStatistics";

}  // namespace

std::optional<xarn::Statistics> engine_statistics_of(int handle) noexcept {
    xarn::Statistics statistics;
    socklen_t size = sizeof statistics;
    if (xarn_socket_getsockopt(handle, xarn::kOptionLevel, xarn::kStatistics, &statistics, &size) != 0)
        return std::nullopt;
    return statistics;
}

void KivtXarnUtilStatistics::set_socket(int handle) {
    handle_ = handle;
    update_description(query_address_text(kSource, xarn_socket_get_local_addr, handle),
                       query_address_text(kSource, xarn_socket_get_peer_addr, handle));
}

std::array<std::uint64_t, 8> KivtXarnUtilStatistics::get_engine_extra() const noexcept {
    return {engine_.acknowledged, engine_.received, engine_.packets_sent, engine_.packets_received,
            engine_.min_rtt,      engine_.progress, engine_.timeouts,     0};
}

std::string KivtXarnUtilStatistics::label() const {
    return format_text("Xarn %d", handle_);
}

std::string KivtXarnUtilStatistics::describe_link(double average_tx_throughput) const {
    const xarn::Statistics engine = engine_statistics_of(handle_).value_or(xarn::Statistics{});
    return format_text("Cwnd %" PRIu64 " bytes, Avg %f bps, RTT %" PRIu64 " usec, Retrans %" PRIu64
                       " bytes, CongCount %" PRIu64,
                       engine.cwnd, average_tx_throughput, engine.rtt, engine.retransmitted, engine.congestion_count);
}

std::string XarnStatisticsTraits::link_columns(const Statistics& sample) {
    return format_text("%" PRIu64 ", %" PRIu64 ", %" PRIu64 ", %" PRIu64 ", %" PRIu64 ", %" PRIu64 ", %" PRIu64,
                       sample.get_cwnd(), sample.get_rtt(), sample.get_retrans(), sample.get_congestion_count(),
                       sample.get_mss(), sample.get_max_throughput() * CHAR_BIT, sample.get_long_ctx_wait());
}

}  // namespace _kiv::transport
