#pragma once

// A statistics listener takes the place of the log file for its kind of record. A record lives for one call. Listeners
// belong to the application, outlive the command and must not throw.

#include <cstdint>
#include <ctime>
#include <string>

#include "kiv/codes.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::stat {

class KivStatistics {
public:
    virtual ~KivStatistics() = default;
};

/// One connection since its previous record. Throughputs are in bits a second; the averages count from its start.
class KivTransportStatistics : public KivStatistics {
    KIV_READING(std::string, get_description, description_);
    /// Local time, without the name of the zone.
    KIV_READING(std::tm, get_time, time_);
    KIV_READING(std::uint32_t, get_time_usec, time_usec_);
    /// Microseconds; 0 in the first record.
    KIV_READING(std::uint64_t, get_elapsed, elapsed_);
    KIV_READING(std::uint64_t, get_tx_bytes, tx_bytes_);
    KIV_READING(std::uint64_t, get_rx_bytes, rx_bytes_);
    // What the rate control granted.
    KIV_READING(std::uint64_t, get_acq_tx_bytes, acq_tx_bytes_);
    KIV_READING(std::uint64_t, get_acq_rx_bytes, acq_rx_bytes_);
    KIV_READING(double, get_tx_throughput, tx_throughput_);
    KIV_READING(double, get_rx_throughput, rx_throughput_);
    KIV_READING(double, get_avg_tx_throughput, avg_tx_throughput_);
    KIV_READING(double, get_avg_rx_throughput, avg_rx_throughput_);
};

/// Adds the kernel's view of a TCP socket. Sizes are in bytes, the round trip in microseconds.
class StreamStatistics : public KivTransportStatistics {
    KIV_READING(std::uint32_t, get_cwnd, cwnd_);
    KIV_READING(std::uint32_t, get_rtt, rtt_);
    /// Segments that are being sent again.
    KIV_READING(std::uint32_t, get_retrans, retrans_);
    KIV_READING(std::uint32_t, get_rcv_space, rcv_space_);
    KIV_READING(std::uint32_t, get_snd_mss, snd_mss_);
    KIV_READING(std::uint32_t, get_rcv_mss, rcv_mss_);
};

class KivTcpStatistics : public StreamStatistics {};
class KivWsStatistics : public StreamStatistics {};

/// Adds the statistics block of the Xarn engine. Sizes are in bytes, the round trip in microseconds.
class KivXarnStatistics : public KivTransportStatistics {
    KIV_READING(std::uint64_t, get_cwnd, cwnd_);
    KIV_READING(std::uint64_t, get_rtt, rtt_);
    KIV_READING(std::uint64_t, get_retrans, retrans_);
    KIV_READING(std::uint64_t, get_congestion, congestion_);
    KIV_READING(std::uint64_t, get_mss, mss_);
    KIV_READING(std::uint64_t, get_max_throughput, max_throughput_);
    KIV_READING(std::uint64_t, get_long_ctx_wait, long_ctx_wait_);
    KIV_READING(std::uint64_t, get_value1, value1_);
    KIV_READING(std::uint64_t, get_value2, value2_);
    KIV_READING(std::uint64_t, get_value3, value3_);
    KIV_READING(std::uint64_t, get_value4, value4_);
    KIV_READING(std::uint64_t, get_value5, value5_);
    KIV_READING(std::uint64_t, get_value6, value6_);
    KIV_READING(std::uint64_t, get_value7, value7_);
    KIV_READING(std::uint64_t, get_value8, value8_);
};

/// One operation: the values of a line of the application statistics log.
class KivApplicationStatistics {
public:
    virtual ~KivApplicationStatistics() = default;

    // Local times, without the name of the zone.
    KIV_READING(std::tm, get_start_time, start_time_);
    KIV_READING(std::tm, get_end_time, end_time_);
    /// Microseconds.
    KIV_READING(std::uint64_t, get_elapsed, elapsed_);
    KIV_READING(std::string, get_application, application_);
    KIV_READING(Reason, get_exit, exit_);
    KIV_READING(std::string, get_remote_host, remote_host_);
    KIV_READING(std::string, get_user, user_);
    KIV_READING(std::uint64_t, get_total_bytes, total_bytes_);
    KIV_READING(std::uint64_t, get_payload_bytes, payload_bytes_);
    KIV_READING(std::uint64_t, get_files, files_);
    KIV_READING(std::uint64_t, get_directories, directories_);
    KIV_READING(std::string, get_encoding, encoding_);
    KIV_READING(std::string, get_security, security_);
    KIV_READING(std::string, get_compression, compression_);
    KIV_READING(std::string, get_proto, proto_);
    KIV_READING(std::string, get_local, local_);
    KIV_READING(std::string, get_foreign, foreign_);
    KIV_READING(std::uint32_t, get_pid, pid_);
    // The protocol version that was negotiated, if one was.
    KIV_READING(bool, is_version_absent, version_absent_);
    KIV_READING(std::uint8_t, get_version_major, version_major_);
    KIV_READING(std::uint8_t, get_version_minor, version_minor_);
};

class KivStatisticsListener {
public:
    virtual ~KivStatisticsListener() = default;
};

class KivTransportStatisticsListener : public KivStatisticsListener {};

/// Called on the thread that runs or polls the command.
template <class Statistics>
class ConnectionListener : public KivTransportStatisticsListener {
public:
    /// Names the place where the statistics go.
    virtual const std::string& get_output_name() const = 0;
    /// Once for each connection. True switches its recording on.
    virtual bool setup_recording(const std::string& description) = 0;
    /// `forced`: taken on request, whether or not the interval had passed.
    virtual void on_statistics(const Statistics& statistics, bool forced) = 0;
};

class KivTcpStatisticsListener : public ConnectionListener<KivTcpStatistics> {};
class KivWsStatisticsListener : public ConnectionListener<KivWsStatistics> {};
class KivXarnStatisticsListener : public ConnectionListener<KivXarnStatistics> {};

class KivApplicationStatisticsListener : public KivStatisticsListener {
public:
    /// At the end of the run, and only when application statistics are on.
    virtual void on_statistics(const KivApplicationStatistics& statistics) = 0;
};

}  // namespace kiv::stat

#include "kiv/detail/field_macros_end.h"
