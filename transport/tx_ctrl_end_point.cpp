#include "transport/tx_ctrl_end_point.h"

#include "protocol/messages/exception.h"
#include "protocol/messages/message_factory.h"
#include "protocol/messages/session/signal.h"
#include "runtime/core/std/log.h"
#include "transport/socket/tcp_socket.h"
#include "transport/socket/web_socket.h"
#include "transport/socket/xarn_socket.h"
#include "transport/tx_ctrl_end_point_util.h"

namespace _kiv::transport {

using proto::msg::KivpMessage;
using proto::msg::KivpMessageException;
using proto::msg::KivpMessageHeader;
using proto::msg::KivpSignalMessage;
using proto::msg::MessageKind;
using proto::msg::MessageRef;
using proto::msg::read_message;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltStdException;

namespace {

constexpr char kSource[] = "_kiv::transport::KivtTxCtrlEndPoint";

MessageRef<> read_up_to(std::uint32_t max_length, const KivpMessageHeader& header, KivtTxCtrlEndPointUtil& channel) {
    if (header.get_message_length() > max_length)
        throw KivpMessageException(kSource, "The message is too long for a negotiation.");
    return read_message(header, channel);
}

}  // namespace

std::unique_ptr<KivtTxCtrlEndPoint> KivtTxCtrlEndPoint::create_tcp(int descriptor) {
    return std::make_unique<KivtTxCtrlEndPoint>(std::make_unique<KivtSocketUtil>(descriptor));
}

std::unique_ptr<KivtTxCtrlEndPoint> KivtTxCtrlEndPoint::create_xarn(int handle, std::int64_t creation_value) {
    return std::make_unique<KivtTxCtrlEndPoint>(std::make_unique<KivtXarnUtil>(handle, creation_value));
}

std::unique_ptr<KivtTxCtrlEndPoint> KivtTxCtrlEndPoint::create_ws(int slot, bool secure) {
    return std::make_unique<KivtTxCtrlEndPoint>(std::make_unique<KivtWebSocketUtil>(slot, secure));
}

KivtTxCtrlEndPoint::KivtTxCtrlEndPoint() = default;

KivtTxCtrlEndPoint::KivtTxCtrlEndPoint(std::unique_ptr<SocketWrapper> socket)
    : channel_(std::make_unique<KivtTxCtrlEndPointUtil>(std::move(socket))) {}

KivtTxCtrlEndPoint::~KivtTxCtrlEndPoint() = default;

void KivtTxCtrlEndPoint::send_msg(KivpMessage& message) {
    // An abort sends from its own thread, and must not land inside a message of the sender's.
    const auto sending = socket().lock_sending();
    message.write(channel());
    socket().flush();
}

void KivtTxCtrlEndPoint::write_msg(KivpMessage& message) {
    const auto sending = socket().lock_sending();
    message.write(channel());
}

void KivtTxCtrlEndPoint::flush() {
    const auto sending = socket().lock_sending();
    socket().flush();
}

Received KivtTxCtrlEndPoint::receive_message() {
    return receive_up_to(UINT32_MAX);
}

Received KivtTxCtrlEndPoint::receive_negotiation_message() {
    return receive_up_to(kMaxNegotiationLength);
}

Received KivtTxCtrlEndPoint::receive_up_to(std::uint32_t max_length) {
    KivpMessageHeader header;
    if (!header.read(channel()))
        return {nullptr, true};
    if (!follows_greeting(header.get_kind()))
        throw KivpMessageException(kSource, "Unknown message.");
    return {read_up_to(max_length, header, channel())};
}

MessageRef<> KivtTxCtrlEndPoint::receive_expected(MessageKind kind, const char* complaint) {
    KivpMessageHeader header;
    if (!header.read(channel()))
        return nullptr;
    if (header.get_kind() != kind)
        throw ZeltIllegalArgumentException(kSource, complaint);
    return read_up_to(kMaxNegotiationLength, header, channel());
}

MessageRef<KivpSignalMessage> KivtTxCtrlEndPoint::abort(proto::Reason reason) {
    MessageRef<KivpSignalMessage> signal = make_abort_signal(reason);
    try {
        send_msg(*signal);
    } catch (const ZeltStdException& failure) {
        zelt_log_info(kSource, "Sending a signal message in aborting at transport was failed. %s", failure.what());
        return nullptr;
    }
    return signal;
}

void KivtTxCtrlEndPoint::close() {
    if (channel_)
        socket().close(true);
    else
        zelt_log_warn(kSource, "Closing transport which is unavailable could not be performed.");
}

void KivtTxCtrlEndPoint::close_if(bool condition, CloseOptions options) {
    if (condition)
        socket().close(options.in_error, options.verbose);
}

void KivtTxCtrlEndPoint::just_close() {
    if (channel_)
        socket().just_close(false);
}

void KivtTxCtrlEndPoint::set_short_recv_timeout() {
    if (short_recv_timeout_set_)
        return;
    socket().set_short_recv_timeout();
    short_recv_timeout_set_ = true;
}

bool KivtTxCtrlEndPoint::is_closed() const {
    return channel_ && socket().is_closed();
}

void KivtTxCtrlEndPoint::set_sender_finished() {
    socket().set_sender_finished();
}

void KivtTxCtrlEndPoint::set_owns_socket(bool owns) {
    socket().set_owns_socket(owns);
}

bool KivtTxCtrlEndPoint::owns_socket() const {
    return socket().owns_socket();
}

void KivtTxCtrlEndPoint::set_bwmgt(const BandwidthSettings& settings) {
    socket().set_bwmgt(settings);
}

BandwidthSettings KivtTxCtrlEndPoint::get_bwmgt() const {
    return socket().get_bwmgt();
}

std::int64_t KivtTxCtrlEndPoint::get_send_limit() const {
    return channel_ ? socket().get_send_limit() : kUnlimitedBandwidth;
}

std::int64_t KivtTxCtrlEndPoint::get_recv_limit() const {
    return channel_ ? socket().get_recv_limit() : kUnlimitedBandwidth;
}

void KivtTxCtrlEndPoint::set_timeout(std::uint32_t seconds, std::uint32_t specified) {
    socket().set_timeout(seconds, specified);
}

std::uint32_t KivtTxCtrlEndPoint::get_timeout() const {
    return socket().get_timeout();
}

void KivtTxCtrlEndPoint::set_timeout_monitor_sending(bool on) {
    socket().set_timeout_monitor_sending(on);
}

bool KivtTxCtrlEndPoint::get_timeout_monitor_sending() const {
    return socket().get_timeout_monitor_sending();
}

void KivtTxCtrlEndPoint::set_signal_handling(bool on) {
    socket().set_signal_handling(on);
}

bool KivtTxCtrlEndPoint::get_signal_handling() const {
    return socket().get_signal_handling();
}

void KivtTxCtrlEndPoint::set_xarn_congestion(std::int32_t flag) {
    socket().set_xarn_congestion(flag);
}

void KivtTxCtrlEndPoint::set_xarn_congestion_name(std::string_view name) {
    socket().set_xarn_congestion_name(name);
}

std::int64_t KivtTxCtrlEndPoint::get_xarn_creation_value() const {
    return channel().get_xarn_creation_value();
}

bool KivtTxCtrlEndPoint::tcp_bound_to_port(std::uint16_t port) const {
    return is_tcp_bound() && socket().bound_to_port(port, 0);
}

bool KivtTxCtrlEndPoint::xarn_bound_to_port(std::uint16_t port, std::uint16_t udp_port) const {
    return is_xarn_bound() && socket().bound_to_port(port, udp_port);
}

bool KivtTxCtrlEndPoint::ws_bound_to_port(std::uint16_t port) const {
    return is_ws_bound() && socket().bound_to_port(port, 0);
}

std::uint16_t KivtTxCtrlEndPoint::get_server_port(bool server_side) const {
    return socket().get_server_port(server_side);
}

ConnectionTexts KivtTxCtrlEndPoint::get_connection_texts() const {
    return socket().get_connection_texts();
}

std::int64_t KivtTxCtrlEndPoint::get_elapsed_usec() const {
    return channel_ ? socket().statistics().get_elapsed_usec() : 0;
}

std::uint64_t KivtTxCtrlEndPoint::get_tx_bytes() const {
    return channel_ ? socket().statistics().get_tx_bytes() : 0;
}

std::uint64_t KivtTxCtrlEndPoint::get_rx_bytes() const {
    return channel_ ? socket().statistics().get_rx_bytes() : 0;
}

double KivtTxCtrlEndPoint::get_avg_tx_throughput() const {
    return channel_ ? socket().statistics().get_avg_tx_throughput() : 0;
}

double KivtTxCtrlEndPoint::get_avg_rx_throughput() const {
    return channel_ ? socket().statistics().get_avg_rx_throughput() : 0;
}

RecentThroughput KivtTxCtrlEndPoint::get_send_channel_throughput(std::chrono::microseconds span) const {
    return channel_ ? socket().get_send_channel_throughput(span) : RecentThroughput{};
}

RecentThroughput KivtTxCtrlEndPoint::get_recv_channel_throughput(std::chrono::microseconds span) const {
    return channel_ ? socket().get_recv_channel_throughput(span) : RecentThroughput{};
}

void KivtTxCtrlEndPoint::start_recording(std::chrono::seconds interval,
                                         const util::KivuStatisticsRecorderParameters& parameters) {
    socket().start_recording(interval, parameters);
}

std::chrono::seconds KivtTxCtrlEndPoint::get_interval() const {
    return socket().get_interval();
}

KivtTxCtrlEndPoint::Result KivtTxCtrlEndPoint::record(bool force) {
    return socket().record(force);
}

std::string KivtTxCtrlEndPoint::get_statistics_path() const {
    return socket().get_statistics_path();
}

const util::KivuStatisticsRecorderParameters& KivtTxCtrlEndPoint::get_statistics_parameters() const {
    return socket().get_statistics_parameters();
}

KivtTxCtrlEndPointUtil& KivtTxCtrlEndPoint::channel() const {
    if (!channel_)
        throw ZeltIllegalStateException(kSource);
    return *channel_;
}

SocketWrapper& KivtTxCtrlEndPoint::socket() const {
    return channel().socket();
}

bool KivtTxCtrlEndPoint::is_bound(TransportKind kind) const {
    return socket().kind() == kind;
}

int KivtTxCtrlEndPoint::socket_of(TransportKind kind) const {
    return is_bound(kind) ? socket().get_socket() : -1;
}

}  // namespace _kiv::transport
