#include "operation/endpoints/initiator_properties.h"

#include "runtime/core/strings.h"

namespace _kiv::node {

std::optional<proto::Transport> KivnInitiatorProperties::get_transport() const {
    using zelt::_rt::equals_ignore_case;
    if (equals_ignore_case(transport_name_, transport_name::kTcp))
        return proto::Transport::kTcp;
    if (equals_ignore_case(transport_name_, transport_name::kXarn))
        return proto::Transport::kXarn;
    if (equals_ignore_case(transport_name_, transport_name::kWebSocket))
        return ws_.plain ? proto::Transport::kWebSocket : proto::Transport::kSecureWebSocket;
    return std::nullopt;
}

proto::ConnectionSettings KivnInitiatorProperties::get_connection_settings() const {
    return {.timeout = get_transport_timeout(),
            .tcp = {.congestion_control = get_tcp_congestion_control(), .send_buffer = get_tcp_socket_send_buffer()},
            .xarn = {.congestion_control = congestion_control_,
                     .send_buffer = xarn_send_buffer_,
                     .receive_buffer = xarn_receive_buffer_,
                     .mss = xarn_mss_,
                     .pace_control = udp_transport_pace_control_,
                     .target_throughput = get_udp_transport_target_throughput(),
                     .extension_buffer_size = udp_transport_extension_buffer_size_},
            .ws = ws_};
}

driver::LoginSettings KivnInitiatorProperties::get_login_settings() const {
    return {.user_name = user_name_,
            .password = password_,
            .private_key_search_dir = private_key_search_dir_,
            .private_key_file = private_key_file_,
            .no_earlier_serv_compat = no_earlier_serv_compat_};
}

driver::RequestSettings KivnInitiatorProperties::get_request_settings() const noexcept {
    return {.no_disk_io = no_disk_io_, .benchmark = benchmark_, .resolve_paths = session_option_flag_};
}

util::KivuStatisticsRecorderDefaultParameters KivnInitiatorProperties::get_statistics_parameters() const {
    util::KivuStatisticsRecorderDefaultParameters parameters(get_statistics_directory(), statistics_base_name_switch_,
                                                             statistics_base_name_);
    parameters.set_rolling_from(*this);
    return parameters;
}

}  // namespace _kiv::node
