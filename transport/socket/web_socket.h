#pragma once

#include <string>
#include <string_view>

#include "transport/socket/socket_wrapper.h"
#include "transport/statistics/ws_statistics.h"

namespace _kiv::transport {

/// A connection over WebSocket, plain or with TLS. Its socket is a slot of the adapter; addresses and the state of the
/// link are those of the TCP connection under it, which behind a proxy is the one to the proxy.
class KivtWebSocketUtil final : public ipc::RefusesTransfer<"_kiv::transport::KivtWebSocketUtil", SocketWrapper> {
public:
    /// Takes one reference to a connected slot over, and drops it when that fails.
    KivtWebSocketUtil(int slot, bool secure);

    bool bound_to_port(std::uint16_t port, std::uint16_t engine_port) const override;
    std::uint16_t get_server_port(bool server_side) const override;
    ConnectionTexts get_connection_texts() const override { return texts_; }
    TransportCounters& statistics() const noexcept override { return statistics_; }

    // Empty without TLS, and once closed.
    std::string get_cipher_name() const { return get_cipher_name(hold_socket().socket()); }
    std::string get_cipher_description() const { return get_cipher_description(hold_socket().socket()); }

    // The rest works on bare slots.

    static constexpr const char* kind_name(bool secure) noexcept { return secure ? "WSS" : "WS"; }

    // "address:port"; empty for a slot that is not connected.
    static std::string get_local_address_text(int slot);
    static std::string get_peer_address_text(int slot);
    static std::uint16_t get_local_port(int slot);
    static std::uint16_t get_peer_port(int slot);

    // 0, or -1 with `errno`. `context` names the caller's situation for the log.
    static int set_socket_timeout(int slot, std::uint32_t seconds, std::uint32_t specified, const char* context);
    static int set_socket_short_recv_timeout(int slot, std::uint32_t seconds, const char* context);
    static std::uint32_t get_short_recv_timeout_usec(int slot, std::uint32_t seconds);

    static std::string get_cipher_name(int slot);
    static std::string get_cipher_description(int slot);

    /// Makes the names of the TLS options known. Called when the library starts, before any connection is made.
    static void build_ssl_op_table() noexcept;
    /// The mask of names such as "SSL_OP_NO_TLSv1:SSL_OP_NO_TICKET". An unknown name adds nothing.
    static std::uint32_t get_openssl_opts(const std::string& names);
    static std::uint32_t get_openssl_op(std::string_view name) noexcept;

private:
    TransportRecorder& recorder() const noexcept override { return recorder_; }

    const ConnectionTexts texts_;
    const std::uint16_t server_port_;
    mutable KivtWebSocketUtilStatistics statistics_;
    mutable KivtWebSocketUtilStatisticsRecorder recorder_{statistics_};
};

}  // namespace _kiv::transport
