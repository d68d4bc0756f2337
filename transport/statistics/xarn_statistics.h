#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engines/xarn/src/xarn_api.h"
#include "transport/statistics/recorder.h"

namespace _kiv::transport {

/// Nothing for a handle that is not in use.
std::optional<xarn::Statistics> engine_statistics_of(int handle) noexcept;

/// The counters of a Xarn connection; a sample can add the engine's view of it.
class KivtXarnUtilStatistics final
    : public ipc::RefusesTransfer<"_kiv::transport::KivtXarnUtilStatistics", TransportCounters> {
public:
    void set_socket(int handle);

    /// When the engine does not answer, the values below become 0.
    void sample_engine_statistics() noexcept { engine_ = engine_statistics_of(handle_).value_or(xarn::Statistics{}); }
    std::uint64_t get_cwnd() const noexcept { return engine_.cwnd; }
    std::uint64_t get_rtt() const noexcept { return engine_.rtt; }
    std::uint64_t get_retrans() const noexcept { return engine_.retransmitted; }
    std::uint64_t get_congestion_count() const noexcept { return engine_.congestion_count; }
    std::uint64_t get_mss() const noexcept { return engine_.mss; }
    /// Bytes per second.
    std::uint64_t get_max_throughput() const noexcept { return engine_.max_throughput; }
    std::uint64_t get_long_ctx_wait() const noexcept { return engine_.long_ctx_wait; }
    /// The engine's other seven values, in its order, and a reserved 0.
    std::array<std::uint64_t, 8> get_engine_extra() const noexcept;

private:
    std::string label() const override;
    std::string describe_link(double average_tx_throughput) const override;

    int handle_ = -1;
    xarn::Statistics engine_;
};

struct XarnStatisticsTraits {
    using Statistics = KivtXarnUtilStatistics;

    static constexpr zelt::_rt::TypeText kRecorderName = "_kiv::transport::KivtXarnUtilStatisticsRecorder";
    static constexpr zelt::_rt::TypeText kDefaultListenerName =
        "_kiv::transport::KivtXarnUtilStatisticsDefaultListener";
    static constexpr StatisticsFileFormat kFile{
        .source = kDefaultListenerName.text,
        .transport = "Xarn",
        .path_failure = "Exception",
        .handler_name = "transport.xarn",
        .header =
            "Date_Time, Tx (bytes), Rx (bytes), TxAcq (bytes), RxAcq (bytes), Cwnd (bytes), RTT (usec), "
            "Retrans (bytes), Congestion, MSS (bytes), MaxTp (bps), LongCtxWait, TpTx (bps), TpRx (bps), "
            "AvgTpTx (bps), AvgTpRx (bps)",
    };

    static util::KivuStatisticsListener* listener_of(const util::KivuStatisticsRecorderParameters& parameters) {
        return parameters.get_xarn_value();
    }
    static void sample_link(Statistics& sample) { sample.sample_engine_statistics(); }
    static std::string link_columns(const Statistics& sample);
};

using KivtXarnUtilStatisticsListener = StatisticsListener<KivtXarnUtilStatistics>;
using KivtXarnUtilStatisticsCache = StatisticsCache<KivtXarnUtilStatistics>;
using KivtXarnUtilStatisticsDefaultListener = StatisticsDefaultListener<XarnStatisticsTraits>;
using KivtXarnUtilStatisticsRecorder = StatisticsRecorder<XarnStatisticsTraits>;

}  // namespace _kiv::transport
