#pragma once

#include <chrono>
#include <string>

#include "transport/socket/socket_wrapper.h"
#include "transport/statistics/tcp_statistics.h"

namespace _kiv::transport {

/// A connection over TCP.
class KivtSocketUtil final : public ipc::RefusesTransfer<"_kiv::transport::KivtSocketUtil", SocketWrapper> {
public:
    /// Takes a connected descriptor over, and closes it when that fails.
    explicit KivtSocketUtil(int descriptor);

    bool bound_to_port(std::uint16_t port, std::uint16_t engine_port) const override;
    std::uint16_t get_server_port(bool server_side) const override;
    ConnectionTexts get_connection_texts() const override { return texts_; }
    TransportCounters& statistics() const noexcept override { return statistics_; }

    // The rest works on bare descriptors.

    static constexpr const char* kind_name() noexcept { return "TCP"; }

    // "address:port"; empty for what is no socket or is not connected.
    static std::string get_local_address_text(int descriptor);
    static std::string get_peer_address_text(int descriptor);
    static std::uint16_t get_local_port(int descriptor);
    static std::uint16_t get_peer_port(int descriptor);

    // 0, or -1 with `errno`. `context` names the caller's situation for the log.
    static int set_socket_timeout(int descriptor, std::uint32_t seconds, std::uint32_t specified, const char* context);
    static int set_socket_short_recv_timeout(int descriptor, std::uint32_t seconds, const char* context);
    /// Only the wait of a send, or of a connect, which waits as a send does.
    static int set_send_wait(int descriptor, std::chrono::microseconds wait);
    static int set_send_buffer_size(int descriptor, std::int64_t size, const char* context);
    static int set_recv_buffer_size(int descriptor, std::int64_t size, const char* context);
    /// An empty name leaves the algorithm as it is.
    static int set_congestion_control(int descriptor, const std::string& algorithm, const char* context);

    static std::uint32_t get_short_recv_timeout_usec(int descriptor, std::uint32_t seconds);

    // The system's settings; empty when it does not tell.
    static std::string get_allowed_congestion_controls();
    static std::string get_congestion_control();

private:
    TransportRecorder& recorder() const noexcept override { return recorder_; }

    const ConnectionTexts texts_;
    mutable KivtSocketUtilStatistics statistics_;
    mutable KivtSocketUtilStatisticsRecorder recorder_{statistics_};
};

}  // namespace _kiv::transport
