#pragma once

#include <optional>
#include <string_view>

#include "auth/handlers/server_cert_verifier.h"
#include "operation/endpoints/properties.h"
#include "protocol/session/properties/env_modifiers.h"
#include "protocol/session/properties/settings.h"
#include "runtime/core/secret.h"

namespace _kiv::node {

/// The values of `transport_name`, which are compared without regard to case.
namespace transport_name {

inline constexpr std::string_view kTcp = "sock";
inline constexpr std::string_view kXarn = "xarn";
inline constexpr std::string_view kWebSocket = "ws";

}  // namespace transport_name

/// A change to the environment of the process that serves the session.
struct KivnEnvironmentVariableModifier {
    using Command = proto::KivpEnvironmentVariableModifier::Command;

    Command command = {};
    bool overwrite = false;
    std::string name = {};
    std::string value = {};

    bool operator==(const KivnEnvironmentVariableModifier&) const = default;
};

/// The settings of the side that opens the connection: the client.
class KivnInitiatorProperties : public KivnProperties {
public:
    using StrictHostKeyChecking = proto::security::StrictHostKeyChecking;

    std::unique_ptr<KivnProperties> clone() const override { return std::make_unique<KivnInitiatorProperties>(*this); }

    KIV_PROPERTY(std::string, get_host, set_host, host_);
    KIV_PROPERTY(std::uint16_t, get_port, set_port, port_);
    KIV_PROPERTY(std::string, get_transport_name, set_transport_name, transport_name_);
    /// Never announces a lower protocol version for the sake of an older server.
    KIV_PROPERTY(bool, get_no_earlier_serv_compat, set_no_earlier_serv_compat, no_earlier_serv_compat_);
    /// Asks that document roots judge files by their canonical paths.
    KIV_PROPERTY(bool, get_session_option_flag, set_session_option_flag, session_option_flag_);

    // A run that tests the transport with made-up files, and touches no disk.
    KIV_PROPERTY(bool, get_no_disk_io, set_no_disk_io, no_disk_io_);
    KIV_PROPERTY(proto::NoApplicationIO, get_benchmark, set_benchmark, benchmark_);

    // The other three count only with the first. Level -1 is the compressor's default.
    KIV_PROPERTY(bool, get_compress, set_compress, compress_);
    KIV_PROPERTY(bool, get_header_compress, set_header_compress, header_compress_);
    KIV_PROPERTY(bool, get_content_compress, set_content_compress, content_compress_);
    KIV_PROPERTY(std::int32_t, get_compress_level, set_compress_level, compress_level_, -1);

    // The login. An empty name or password is asked for when it is needed.
    KIV_PROPERTY(std::string, get_user_name, set_user_name, user_name_);
    KIV_PROPERTY(zelt::SecretText, get_password, set_password, password_);
    KIV_PROPERTY(std::string, get_private_key_search_dir, set_private_key_search_dir, private_key_search_dir_);
    KIV_PROPERTY(std::string, get_private_key_file, set_private_key_file, private_key_file_);

    // How the session judges the server, and protects its messages.
    KIV_PROPERTY(bool, get_ignore_certificate_cn_invalid, set_ignore_certificate_cn_invalid,
                 ignore_certificate_cn_invalid_);
    KIV_PROPERTY(bool, get_ignore_certificate_date_invalid, set_ignore_certificate_date_invalid,
                 ignore_certificate_date_invalid_);
    KIV_PROPERTY(bool, get_ignore_unknown_ca, set_ignore_unknown_ca, ignore_unknown_ca_);
    KIV_PROPERTY(bool, get_ignore_revocation, set_ignore_revocation, ignore_revocation_);
    KIV_PROPERTY(StrictHostKeyChecking, get_strict_host_key_checking, set_strict_host_key_checking,
                 strict_host_key_checking_);
    KIV_PROPERTY(bool, get_disable_data_integrity_checking, set_disable_data_integrity_checking,
                 disable_data_integrity_checking_);
    KIV_PROPERTY(bool, get_accept_data_integrity_checking_on_rejection, set_accept_data_integrity_checking_on_rejection,
                 accept_data_integrity_checking_on_rejection_);

    // Xarn. Its port is the UDP one, while `port` names the connection. A negative segment size sets none.
    KIV_PROPERTY(std::uint16_t, get_xarn_port, set_xarn_port, xarn_port_);
    KIV_PROPERTY(std::string, get_congestion_control, set_congestion_control, congestion_control_);
    KIV_PROPERTY(std::uint64_t, get_xarn_send_buffer, set_xarn_send_buffer, xarn_send_buffer_);
    KIV_PROPERTY(std::uint64_t, get_xarn_receive_buffer, set_xarn_receive_buffer, xarn_receive_buffer_);
    KIV_PROPERTY(std::int32_t, get_xarn_mss, set_xarn_mss, xarn_mss_);
    KIV_PROPERTY(std::uint64_t, get_udp_transport_extension_buffer_size, set_udp_transport_extension_buffer_size,
                 udp_transport_extension_buffer_size_);
    KIV_PROPERTY(bool, get_udp_transport_pace_control, set_udp_transport_pace_control, udp_transport_pace_control_);

    // WebSocket, over TLS unless it is plain. Held as the connection takes them.
    KIV_PROPERTY_IN(bool, get_ws_plain, set_ws_plain, ws_.plain);
    KIV_PROPERTY_IN(bool, get_wss_ignore_certificate_cn_invalid, set_wss_ignore_certificate_cn_invalid,
                    ws_.ignore_certificate_cn_invalid);
    KIV_PROPERTY_IN(bool, get_wss_ignore_certificate_date_invalid, set_wss_ignore_certificate_date_invalid,
                    ws_.ignore_certificate_date_invalid);
    KIV_PROPERTY_IN(bool, get_wss_ignore_unknown_ca, set_wss_ignore_unknown_ca, ws_.ignore_unknown_ca);
    KIV_PROPERTY_IN(bool, get_wss_ignore_revocation, set_wss_ignore_revocation, ws_.ignore_revocation);
    KIV_PROPERTY_IN(std::string, get_wss_options, set_wss_options, ws_.options);
    KIV_PROPERTY_IN(std::string, get_wss_cipher_suites, set_wss_cipher_suites, ws_.cipher_suites);
    KIV_PROPERTY_IN(std::string, get_wss_cipher_list, set_wss_cipher_list, ws_.cipher_list);
    KIV_PROPERTY_IN(std::string, get_wss_ca_certificate_file, set_wss_ca_certificate_file, ws_.ca_certificate_file);
    KIV_PROPERTY_IN(bool, get_ws_proxy_direct, set_ws_proxy_direct, ws_.proxy_direct);
    KIV_PROPERTY_IN(std::string, get_ws_proxy, set_ws_proxy, ws_.proxy);
    KIV_PROPERTY_IN(std::string, get_ws_no_proxy, set_ws_no_proxy, ws_.no_proxy);

    // Secondary channels; see the session's properties of the same names.
    KIV_PROPERTY(bool, get_sch_option, set_sch_option, sch_option_);
    KIV_PROPERTY(bool, get_wait_for_secondaries, set_wait_for_secondaries, wait_for_secondaries_);
    KIV_PROPERTY(std::uint32_t, get_sch_start_interval, set_sch_start_interval, sch_start_interval_);
    KIV_PROPERTY(std::uint32_t, get_sch_start_limit, set_sch_start_limit, sch_start_limit_);

    // In a multi-run, the statistics files carry the run's name.
    KIV_PROPERTY(bool, get_statistics_base_name_switch, set_statistics_base_name_switch, statistics_base_name_switch_);
    KIV_PROPERTY(std::string, get_statistics_base_name, set_statistics_base_name, statistics_base_name_);

    void add_env_modifier(KivnEnvironmentVariableModifier modifier) { env_modifiers_.push_back(std::move(modifier)); }
    const std::vector<KivnEnvironmentVariableModifier>& get_env_modifiers() const noexcept { return env_modifiers_; }

    // The settings in the groups that the layers below take.
    proto::ConnectionSettings get_connection_settings() const;
    /// What `transport_name` and `ws_plain` choose; none for a name that is not one of `transport_name`'s.
    std::optional<proto::Transport> get_transport() const;
    driver::LoginSettings get_login_settings() const;
    driver::RequestSettings get_request_settings() const noexcept;
    /// Where the statistics files go and how they roll, without any listener.
    util::KivuStatisticsRecorderDefaultParameters get_statistics_parameters() const;

private:
    proto::WebSocketConnectionSettings ws_;
    std::vector<KivnEnvironmentVariableModifier> env_modifiers_;
};

}  // namespace _kiv::node
