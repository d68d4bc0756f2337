#pragma once

#include <chrono>
#include <string>

#include "transport/socket/socket_wrapper.h"
#include "transport/statistics/xarn_statistics.h"

namespace _kiv::transport {

/// A connection over Xarn. A wait that expires counts towards the time-out only if the engine has moved nothing.
class KivtXarnUtil final : public ipc::RefusesTransfer<"_kiv::transport::KivtXarnUtil", SocketWrapper> {
public:
    /// Takes over one reference to a connected handle, and gives it back when that fails.
    explicit KivtXarnUtil(int handle, std::int64_t creation_value = -1);

    bool bound_to_port(std::uint16_t port, std::uint16_t engine_port) const override;
    std::uint16_t get_server_port(bool server_side) const override;
    ConnectionTexts get_connection_texts() const override;
    TransportCounters& statistics() const noexcept override { return statistics_; }

    /// Ignores an unknown flag, and throws `ZeltStdException` for a mode that the engine does not take.
    void set_xarn_congestion(std::int32_t flag) override;
    void set_xarn_congestion_name(std::string_view name) override;
    std::optional<std::int64_t> get_xarn_creation_value() const override { return creation_value_; }

    // The rest works on bare handles.

    static constexpr const char* kind_name() noexcept { return "Xarn"; }

    // "address:port"; empty for a socket that is not connected.
    static std::string get_local_address_text(int handle);
    static std::string get_peer_address_text(int handle);
    /// The UDP port of the handle's instance, which is the server's at both ends.
    static std::uint16_t get_local_port(int handle);

    // 0, or -1 with `errno`. `context` names the caller's situation for the log.
    static int set_socket_timeout(int handle, std::uint32_t seconds, std::uint32_t specified, const char* context);
    static int set_socket_short_recv_timeout(int handle, std::uint32_t seconds, const char* context);
    /// Only the wait of a send, or of a connect, which waits as a send does.
    static int set_send_wait(int handle, std::chrono::microseconds wait);
    static int set_send_buffer_size(int handle, std::int64_t size, const char* context);
    static int set_recv_buffer_size(int handle, std::int64_t size, const char* context);
    static int set_mss(int handle, std::int32_t size, const char* context);
    static int set_pace_control(int handle, bool on, const char* context);
    /// An empty name leaves the mode as it is.
    static int set_congestion_mode(int handle, std::string_view name);

    static std::uint32_t get_short_recv_timeout_usec(int handle, std::uint32_t seconds);

private:
    TransportRecorder& recorder() const noexcept override { return recorder_; }

    const std::int64_t creation_value_;
    const std::string local_address_;
    const std::string peer_address_;
    std::atomic<char> congestion_letter_;
    mutable KivtXarnUtilStatistics statistics_;
    mutable KivtXarnUtilStatisticsRecorder recorder_{statistics_};
};

}  // namespace _kiv::transport
