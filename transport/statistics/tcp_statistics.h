#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "transport/statistics/recorder.h"

namespace _kiv::transport {

/// What the kernel knows of a TCP connection.
struct TcpInfo {
    /// Nothing for a descriptor that is no TCP socket.
    static std::optional<TcpInfo> of(int descriptor) noexcept;

    std::uint32_t cwnd = 0;  ///< Bytes.
    std::uint32_t rtt = 0;   ///< Microseconds.
    std::uint32_t retrans = 0;
    std::uint32_t rcv_space = 0;
    std::uint32_t snd_mss = 0;
    std::uint32_t rcv_mss = 0;
};

std::optional<std::chrono::microseconds> tcp_round_trip_time(int descriptor) noexcept;

/// The counters of a TCP connection; a sample can add the kernel's view of it.
class KivtSocketUtilStatistics
    : public ipc::RefusesTransfer<"_kiv::transport::KivtSocketUtilStatistics", TransportCounters> {
public:
    void set_socket(int descriptor);

    /// When the kernel does not answer, the values below stay as they are.
    void sample_tcp_info() noexcept { info_ = TcpInfo::of(socket_).value_or(info_); }
    std::uint32_t get_cwnd() const noexcept { return info_.cwnd; }
    std::uint32_t get_rtt() const noexcept { return info_.rtt; }
    std::uint32_t get_retrans() const noexcept { return info_.retrans; }
    std::uint32_t get_rcv_space() const noexcept { return info_.rcv_space; }
    std::uint32_t get_snd_mss() const noexcept { return info_.snd_mss; }
    std::uint32_t get_rcv_mss() const noexcept { return info_.rcv_mss; }

protected:
    int descriptor() const noexcept { return socket_; }
    std::string label() const override;
    std::string describe_link(double average_tx_throughput) const override;

private:
    int socket_ = -1;
    TcpInfo info_;
};

struct TcpStatisticsTraits {
    using Statistics = KivtSocketUtilStatistics;

    static constexpr zelt::_rt::TypeText kRecorderName = "_kiv::transport::KivtSocketUtilStatisticsRecorder";
    static constexpr zelt::_rt::TypeText kDefaultListenerName =
        "_kiv::transport::KivtSocketUtilStatisticsDefaultListener";
    static constexpr StatisticsFileFormat kFile{
        .source = kDefaultListenerName.text,
        .transport = "TCP",
        .path_failure = "I/O exception",
        .handler_name = "transport.tcp",
        .header =
            "Date_Time, Tx (bytes), Rx (bytes), AcqTx (bytes), AcqRx (bytes), Cwnd (bytes), RTT (usec), Retrans, "
            "TpTx (bps), TpRx (bps), AvgTpTx (bps), AvgTpRx (bps)",
    };

    static util::KivuStatisticsListener* listener_of(const util::KivuStatisticsRecorderParameters& parameters) {
        return parameters.get_tcp_value();
    }
    static void sample_link(Statistics& sample) { sample.sample_tcp_info(); }
    static std::string link_columns(const Statistics& sample);
};

using KivtSocketUtilStatisticsListener = StatisticsListener<KivtSocketUtilStatistics>;
using KivtSocketUtilStatisticsCache = StatisticsCache<KivtSocketUtilStatistics>;
using KivtSocketUtilStatisticsDefaultListener = StatisticsDefaultListener<TcpStatisticsTraits>;
using KivtSocketUtilStatisticsRecorder = StatisticsRecorder<TcpStatisticsTraits>;

}  // namespace _kiv::transport
