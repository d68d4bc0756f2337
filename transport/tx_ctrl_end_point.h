#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "product/services/statistics_recorder.h"
#include "transport/end_point.h"
#include "transport/socket/backend.h"

namespace _kiv::transport {

class KivtTxCtrlEndPointUtil;
class SocketWrapper;

/// The end point over a socket. A failure of the connection is a `KivtIOException`, a malformed message a
/// `KivpMessageException`; after either the stream is of no further use.
class KivtTxCtrlEndPoint final : public KivtEndPoint,
                                 public ipc::RefusesTransfer<"_kiv::transport::KivtTxCtrlEndPoint">,
                                 public util::KivuStatisticsRecorder {
public:
    /// Takes a connected descriptor over, also when it throws.
    static std::unique_ptr<KivtTxCtrlEndPoint> create_tcp(int descriptor);
    /// The same for one reference to a connected handle. The value is only kept, for `get_xarn_creation_value`.
    static std::unique_ptr<KivtTxCtrlEndPoint> create_xarn(int handle, std::int64_t creation_value);
    /// The same for one reference to a connected slot of the WebSocket adapter.
    static std::unique_ptr<KivtTxCtrlEndPoint> create_ws(int slot, bool secure);

    /// Without a transport it has moved nothing and has nothing to close; all else is `ZeltIllegalStateException`.
    KivtTxCtrlEndPoint();
    explicit KivtTxCtrlEndPoint(std::unique_ptr<SocketWrapper> socket);
    ~KivtTxCtrlEndPoint() override;

    void send_msg(proto::msg::KivpMessage& message) override;
    void write_msg(proto::msg::KivpMessage& message) override;
    void flush() override;
    /// Waits for a message or the end of the stream.
    Received receive_message() override;
    Received receive_negotiation_message() override;

    proto::msg::MessageRef<proto::msg::KivpSignalMessage> abort(proto::Reason reason) override;
    void close() override;
    void close_if(bool condition, CloseOptions options) override;
    /// Gives up this process's copy of the socket and leaves the connection to the process that has another.
    void just_close();
    bool is_closed() const;
    /// Lets a `close_if` that is not in error go on.
    void set_sender_finished();
    /// Whether the destructor closes the socket.
    void set_owns_socket(bool owns);
    bool owns_socket() const;

    void set_bwmgt(const BandwidthSettings& settings) override;
    BandwidthSettings get_bwmgt() const override;
    // The limits in force.
    std::int64_t get_send_limit() const;
    std::int64_t get_recv_limit() const;

    void set_timeout(std::uint32_t seconds, std::uint32_t specified) override;
    std::uint32_t get_timeout() const override;
    void set_short_recv_timeout() override;
    void set_timeout_monitor_sending(bool on) override;
    bool get_timeout_monitor_sending() const override;
    void set_signal_handling(bool on) override;
    bool get_signal_handling() const override;

    void set_xarn_congestion(std::int32_t flag) override;
    /// Names the mode that the socket already has, for the connection texts.
    void set_xarn_congestion_name(std::string_view name);
    std::int64_t get_xarn_creation_value() const override;

    bool is_tcp_bound() const { return is_bound(TransportKind::kTcp); }
    bool is_xarn_bound() const { return is_bound(TransportKind::kXarn); }
    bool is_ws_bound() const { return is_bound(TransportKind::kWebSocket); }
    // -1 on another transport, and once closed.
    int get_tcp_socket() const { return socket_of(TransportKind::kTcp); }
    int get_xarn_socket() const { return socket_of(TransportKind::kXarn); }
    int get_ws_socket() const { return socket_of(TransportKind::kWebSocket); }
    // Whether the connection is of this transport and has this local port.
    bool tcp_bound_to_port(std::uint16_t port) const;
    bool xarn_bound_to_port(std::uint16_t port, std::uint16_t udp_port) const;
    bool ws_bound_to_port(std::uint16_t port) const;
    /// The port that the client has connected to, be this its end or the server's.
    std::uint16_t get_server_port(bool server_side) const;
    ConnectionTexts get_connection_texts() const;

    std::int64_t get_elapsed_usec() const override;
    std::uint64_t get_tx_bytes() const override;
    std::uint64_t get_rx_bytes() const override;
    double get_avg_tx_throughput() const override;
    double get_avg_rx_throughput() const override;
    RecentThroughput get_send_channel_throughput(std::chrono::microseconds span) const override;
    RecentThroughput get_recv_channel_throughput(std::chrono::microseconds span) const override;

    void start_recording(std::chrono::seconds interval,
                         const util::KivuStatisticsRecorderParameters& parameters) override;
    std::chrono::seconds get_interval() const override;
    Result record(bool force) override;
    // These two throw `ZeltIllegalStateException` before `start_recording`.
    std::string get_statistics_path() const;
    const util::KivuStatisticsRecorderParameters& get_statistics_parameters() const;

private:
    KivtTxCtrlEndPointUtil& channel() const;
    SocketWrapper& socket() const;
    bool is_bound(TransportKind kind) const;
    int socket_of(TransportKind kind) const;

    Received receive_up_to(std::uint32_t max_length);
    proto::msg::MessageRef<> receive_expected(proto::msg::MessageKind kind, const char* complaint) override;

    const std::unique_ptr<KivtTxCtrlEndPointUtil> channel_;
    std::atomic<bool> short_recv_timeout_set_ = false;
};

}  // namespace _kiv::transport
