#pragma once

#include <string>

#include "transport/statistics/tcp_statistics.h"

namespace _kiv::transport {

/// The counters of a WebSocket connection; a sample can add the kernel's view of the TCP connection under it.
class KivtWebSocketUtilStatistics final
    : public ipc::RefusesTransfer<"_kiv::transport::KivtWebSocketUtilStatistics", KivtSocketUtilStatistics> {
public:
    /// Takes the adapter's slot, not a descriptor.
    void set_socket(int slot);

private:
    std::string label() const override;

    int ws_socket_ = -1;
};

struct WsStatisticsTraits {
    using Statistics = KivtWebSocketUtilStatistics;

    static constexpr zelt::_rt::TypeText kRecorderName = "_kiv::transport::KivtWebSocketUtilStatisticsRecorder";
    static constexpr zelt::_rt::TypeText kDefaultListenerName =
        "_kiv::transport::KivtWebSocketUtilStatisticsDefaultListener";
    static constexpr StatisticsFileFormat kFile{
        .source = kDefaultListenerName.text,
        .transport = "WebSocket",
        .path_failure = TcpStatisticsTraits::kFile.path_failure,
        .handler_name = "transport.ws",
        .header = TcpStatisticsTraits::kFile.header,
    };

    static util::KivuStatisticsListener* listener_of(const util::KivuStatisticsRecorderParameters& parameters) {
        return parameters.get_ws_value();
    }
    static void sample_link(Statistics& sample) { sample.sample_tcp_info(); }
    static std::string link_columns(const Statistics& sample) { return TcpStatisticsTraits::link_columns(sample); }
};

using KivtWebSocketUtilStatisticsListener = StatisticsListener<KivtWebSocketUtilStatistics>;
using KivtWebSocketUtilStatisticsCache = StatisticsCache<KivtWebSocketUtilStatistics>;
using KivtWebSocketUtilStatisticsDefaultListener = StatisticsDefaultListener<WsStatisticsTraits>;
using KivtWebSocketUtilStatisticsRecorder = StatisticsRecorder<WsStatisticsTraits>;

}  // namespace _kiv::transport
