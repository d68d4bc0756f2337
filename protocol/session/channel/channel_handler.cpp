#include "protocol/session/channel/channel_handler.h"

#include <cinttypes>

#include "protocol/session/channel/channel.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::proto {
namespace {

using _kiv::driver::remove::interaction::printable;
using zelt::_rt::format_text;

constexpr char kSource[] = "_kiv::proto::KivpSessionChannelDefaultHandler";

/// The beginning of most lines. They close the bracket themselves.
std::string name_of(const KivpSessionChannel& channel) {
    return format_text("ch[%u, primary=%d", channel.get_channel_id(), channel.is_primary());
}

std::string ports_of(const SecondaryChannelAddress& address) {
    return format_text("ports[%u, tcp[%d], xarn[%d, %u], wss[%d], ws[%d]]", address.port, address.tcp, address.xarn,
                       address.xarn_port, address.wss, address.ws);
}

std::string socket_of(const KivpSessionChannel& channel) {
    if (channel.is_tcp_bound())
        return format_text("tcp[%d]", channel.get_tcp_socket());
    if (channel.is_xarn_bound())
        return format_text("xarn[%d]", channel.get_xarn_socket());
    if (channel.is_ws_bound())
        return format_text("ws[%d]", channel.get_ws_socket());
    return channel.is_loopback() ? "llb[-1]" : "unknown[-1]";
}

}  // namespace

void KivpSessionChannelDefaultHandler::write_to_filter(ipc::KivInterProcessIOFilter&) const {
    throw ipc::KivInterProcessException(kSource);
}

void KivpSessionChannelDefaultHandler::read_from_filter(ipc::KivInterProcessIOFilter&) {
    throw ipc::KivInterProcessException(kSource);
}

void KivpSessionChannelDefaultHandler::on_authentication_completed(const std::string& user_name) {
    zelt_ilog_debug(kSource, "Authentication completed (username=%s).", printable(user_name).c_str());
}

void KivpSessionChannelDefaultHandler::on_sess_id_loaded(zelt::ByteView identifier) {
    zelt_ilog_debug(kSource, "SESS_ID loaded (length=%zu).", identifier.size());
}

void KivpSessionChannelDefaultHandler::on_sch_loaded(std::uint32_t options, const Address& address) {
    zelt_log_debug(kSource, "on_sch_loaded opts[%u, %s, hostname[%s]].", options, ports_of(address).c_str(),
                   printable(address.hostname).c_str());
}

void KivpSessionChannelDefaultHandler::on_sch_registered(const Channel& channel, const Address& address) {
    if (channel.is_secondary())
        zelt_log_debug(kSource, "on_sch_registered ch[%u, %s, hostname[%s]].", channel.get_channel_id(),
                       ports_of(address).c_str(), printable(address.hostname).c_str());
}

void KivpSessionChannelDefaultHandler::on_connected(const Channel& channel) {
    zelt_ilog_debug(kSource, "on_connected %s, socket[tcp=%d, xarn=%d, ws/wss=%d]].", name_of(channel).c_str(),
                    channel.get_tcp_socket(), channel.get_xarn_socket(), channel.get_ws_socket());
}

void KivpSessionChannelDefaultHandler::on_connect_failed(const Channel& channel, const Failure&) {
    zelt_log_debug(kSource, "on_connect_failed %s] connect failed.", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_transport_bind_validated(const Channel& channel) {
    zelt_ilog_debug(kSource, "on_transport_bind_validated %s].", name_of(channel).c_str());
}

bool KivpSessionChannelDefaultHandler::can_bind_transport(const Channel& channel, const Address& address) {
    zelt_ilog_debug(kSource, "can_bind_transport %s, %s.", name_of(channel).c_str(), ports_of(address).c_str());
    return false;
}

void KivpSessionChannelDefaultHandler::on_transport_bound(const Channel& channel, const Address& address) {
    zelt_ilog_debug(kSource, "on_transport_bound %s, %s.", name_of(channel).c_str(), ports_of(address).c_str());
}

void KivpSessionChannelDefaultHandler::on_transport_unbound(const Channel& channel, const Address& address) {
    zelt_ilog_debug(kSource, "on_transport_unbound %s, %s.", name_of(channel).c_str(), ports_of(address).c_str());
}

void KivpSessionChannelDefaultHandler::on_negotiated(const Channel& channel) {
    zelt_ilog_debug(kSource, "on_negotiated %s].", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_negotiate_failed(const Channel& channel, const Failure&) {
    zelt_log_debug(kSource, "on_negotiate_failed %s] negotiate failed.", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_setup(const Channel& channel) {
    zelt_ilog_debug(kSource, "on_setup %s].", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_setup_failed(const Channel& channel, const Failure&) {
    zelt_log_debug(kSource, "on_setup_failed %s] setup failed.", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_started(const Channel& channel) {
    zelt_log_debug(kSource, "on_started ready %s, %s, message[header=%d, content=%d], encryption=%d, compression=%d].",
                   name_of(channel).c_str(), socket_of(channel).c_str(), channel.can_send_header(),
                   channel.can_send_content(), channel.get_encryption(), channel.get_compression());
}

void KivpSessionChannelDefaultHandler::on_start_failed(const Channel& channel, const Failure&) {
    zelt_log_debug(kSource, "on_start_failed %s] start failed.", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_shutting_down(const Channel& channel) {
    const FilterRates rates = channel.get_filter_rates();
    zelt_log_debug(kSource,
                   "on_shutting_down terminated %s, %s, message[header=%d, content=%d "
                   "[send=%f bps, encryption=%f bps, compression=%f bps]].",
                   name_of(channel).c_str(), socket_of(channel).c_str(), channel.can_send_header(),
                   channel.can_send_content(), rates.send, rates.encryption, rates.compression);
}

void KivpSessionChannelDefaultHandler::on_shutdown(const Channel& channel) {
    zelt_ilog_debug(kSource, "on_shutdown %s].", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_shutdown_failed(const Channel& channel, const Failure&) {
    zelt_log_debug(kSource, "on_shutdown_failed %s] shutdown failed.", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_joined(const Channel& channel) {
    zelt_ilog_debug(kSource, "on_joined %s].", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_transport_timeout_set(const Channel& channel, std::uint32_t seconds) {
    zelt_ilog_debug(kSource, "on_transport_timeout_set %s, timeout=%u].", name_of(channel).c_str(), seconds);
}

void KivpSessionChannelDefaultHandler::on_bwmgt_set(const Channel& channel,
                                                    const transport::BandwidthSettings& settings) {
    zelt_ilog_debug(
        kSource, "on_bwmgt_set %s, bwmgt=[send=%" PRId64 " bps, recv=%" PRId64 " bps, loadManager=%d, disabled=%d]].",
        name_of(channel).c_str(), settings.send_limit, settings.recv_limit, settings.load_manager,
        settings.bandwidth_disabled);
}

void KivpSessionChannelDefaultHandler::on_transport_stat_recording_setup(const Channel& channel,
                                                                         const std::string& description) {
    if (!description.empty())
        zelt_ilog_debug(kSource, "on_transport_stat_recording_setup %s, %s].", name_of(channel).c_str(),
                        description.c_str());
}

void KivpSessionChannelDefaultHandler::on_can_send_content_disabled(const Channel& channel) {
    zelt_ilog_debug(kSource, "on_can_send_content_disabled %s].", name_of(channel).c_str());
}

void KivpSessionChannelDefaultHandler::on_xarn_cong_ctrl_modified(const Channel& channel, const char* mode) {
    zelt_log_debug(kSource, "on_xarn_cong_ctrl_modified %s, mode=%s].", name_of(channel).c_str(), mode);
}

}  // namespace _kiv::proto
