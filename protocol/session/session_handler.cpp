#include "protocol/session/session_handler.h"

#include "protocol/codec/header/protocol_header.h"
#include "protocol/filters/envelope/security_filters.h"
#include "protocol/session/channel/channel_handler.h"
#include "protocol/session/channel/pause_handler.h"
#include "protocol/session/channel/primary_channel.h"
#include "protocol/session/negotiation/client_negotiation.h"
#include "protocol/session/negotiation/server_negotiation.h"
#include "protocol/session/operation/operation_manager.h"
#include "protocol/session/secondary/cluster.h"
#include "runtime/core/std/log.h"
#include "transport/local_loopback.h"

namespace _kiv::proto {
namespace {

using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::proto::KivpSessionHandler";

/// A change that nobody announces, such as a driver being unloaded, is noticed after this long.
constexpr std::chrono::milliseconds kLongestStateWait{64};

template <class Pointer>
Pointer not_null(Pointer pointer) {
    if (!pointer)
        throw zelt::_rt::ZeltNullPointerException(kSource);
    return pointer;
}

version::Version known(const std::optional<version::Version>& version) {
    if (!version)
        throw ZeltIllegalStateException(kSource);
    return *version;
}

/// As the channel context holds it.
enum class TransportCode : std::uint8_t { kOther, kTcp, kXarn, kWebSocket };

TransportCode transport_code(const KivpSessionChannel& channel) {
    if (channel.is_tcp_bound())
        return TransportCode::kTcp;
    if (channel.is_xarn_bound())
        return TransportCode::kXarn;
    return channel.is_ws_bound() ? TransportCode::kWebSocket : TransportCode::kOther;
}

}  // namespace

KivpSessionHandler::KivpSessionHandler(Parts parts, ClientInteraction interaction)
    : properties_(not_null(std::move(parts.properties))),
      channel_handler_(not_null(std::move(parts.channel_handler))),
      interaction_(std::move(interaction)),
      privsep_(*properties_, *this),
      pause_(std::make_unique<KivpSessionPauseHandler>(*this)),
      op_manager_(std::make_unique<KivpSessionOperationManager>(*this, *pause_, interaction_.operations)) {}

KivpSessionHandler::~KivpSessionHandler() {
    if (sch_cluster_)
        teardown_sch();
}

std::unique_ptr<KivpSessionHandler> KivpSessionHandler::create_client(Parts parts, ClientInteraction interaction) {
    std::unique_ptr<KivpSessionHandler> handler(new KivpSessionHandler(std::move(parts), std::move(interaction)));
    handler->negotiation_ = std::make_unique<ClientNegotiation>(*handler, handler->interaction_);
    return handler;
}

std::unique_ptr<KivpSessionHandler> KivpSessionHandler::create_server(Parts parts, ServerSecurity security) {
    std::unique_ptr<KivpSessionHandler> handler(new KivpSessionHandler(std::move(parts), {}));
    handler->negotiation_ = std::make_unique<ServerNegotiation>(*handler, std::move(security));
    return handler;
}

std::unique_ptr<KivpSessionHandler> KivpSessionHandler::create_client_loopback(Parts parts,
                                                                               ClientInteraction interaction) {
    std::unique_ptr<KivpSessionHandler> handler(new KivpSessionHandler(std::move(parts), std::move(interaction)));
    handler->negotiation_ = std::make_unique<ClientNegotiation>(*handler);
    return handler;
}

std::unique_ptr<KivpSessionHandler> KivpSessionHandler::create_server_loopback(Parts parts) {
    std::unique_ptr<KivpSessionHandler> handler(new KivpSessionHandler(std::move(parts), {}));
    handler->negotiation_ = std::make_unique<ServerNegotiation>(*handler);
    return handler;
}

void KivpSessionHandler::create_primary_channel(std::unique_ptr<transport::KivtTxCtrlEndPoint> end_point) {
    if (primary_channel_)
        throw ZeltIllegalStateException(kSource);
    primary_channel_ = KivpSessionPrimaryChannel::create(not_null(std::move(end_point)), *this, is_server_side());
    pause_->set_end_point(primary_channel_->get_end_point());
}

void KivpSessionHandler::create_primary_channel(transport::KivtLocalLoopback& loopback) {
    if (primary_channel_)
        throw ZeltIllegalStateException(kSource);
    primary_channel_ = KivpSessionPrimaryChannel::create_loopback(loopback, *this, is_server_side());
    pause_->set_end_point(&loopback);
}

KivpSessionPrimaryChannel& KivpSessionHandler::get_primary_channel() const {
    if (!primary_channel_)
        throw ZeltIllegalStateException(kSource);
    return *primary_channel_;
}

transport::ConnectionTexts KivpSessionHandler::get_connection_text() const {
    return get_primary_channel().get_connection_text();
}

std::uint32_t KivpSessionHandler::get_transport_timeout() const {
    return get_primary_channel().get_transport_timeout();
}

interaction::listener::KivpMessageEventListener* KivpSessionHandler::get_msg_event_listener() const {
    return interaction_.messages;
}

bool KivpSessionHandler::is_server_side() const {
    return negotiation_->is_server_side();
}

ClientNegotiation& KivpSessionHandler::get_client_negotiation() const {
    if (is_server_side())
        throw ZeltIllegalStateException(kSource);
    return static_cast<ClientNegotiation&>(*negotiation_);
}

ServerNegotiation& KivpSessionHandler::get_server_negotiation() const {
    if (!is_server_side())
        throw ZeltIllegalStateException(kSource);
    return static_cast<ServerNegotiation&>(*negotiation_);
}

bool KivpSessionHandler::is_negotiation_finished() const {
    return negotiation_->is_finished();
}

bool KivpSessionHandler::is_established() const {
    return negotiation_->is_established();
}

Reason KivpSessionHandler::get_nego_result() const {
    return negotiation_->get_nego_abort_reason();
}

bool KivpSessionHandler::is_nego_pending() const {
    return negotiation_->is_auth_failed() && get_nego_result() == reason::kNone;
}

bool KivpSessionHandler::has_negotiating_version() const {
    return negotiation_->get_negotiating_version().has_value();
}

version::Version KivpSessionHandler::get_negotiating_version() const {
    return known(negotiation_->get_negotiating_version());
}

bool KivpSessionHandler::has_validated_version() const {
    return negotiation_->get_validated_version().has_value();
}

version::Version KivpSessionHandler::get_validated_version() const {
    return known(negotiation_->get_validated_version());
}

bool KivpSessionHandler::is_peer_proto_ver_known() const {
    return has_negotiating_version() || properties_->get_peer_proto_ver() != 0;
}

version::Version KivpSessionHandler::get_peer_proto_ver() const {
    if (!is_peer_proto_ver_known())
        throw ZeltIllegalStateException(kSource);
    return negotiation_->get_negotiating_version().value_or(properties_->get_peer_proto_ver());
}

bool KivpSessionHandler::is_message_protection_ready() const {
    return negotiation_->is_message_protection_ready();
}

bool KivpSessionHandler::has_secure_filters() const {
    return negotiation_->get_encryption_filter() != nullptr;
}

msg::filter::KivpMessageEncryptionFilter* KivpSessionHandler::setup_secure_msg_filter() {
    negotiation_->make_secure_msg_filters();
    return negotiation_->get_encryption_filter();
}

msg::filter::KivpMessageDecryptionFilter* KivpSessionHandler::get_decryption_filter() {
    negotiation_->make_secure_msg_filters();
    return negotiation_->get_decryption_filter();
}

zelt::ByteView KivpSessionHandler::get_data_key() const {
    return negotiation_->get_data_key();
}

KivpChannelContext KivpSessionHandler::get_channel_context() const {
    constexpr std::uint8_t kContextFormat = 0x02;
    constexpr std::size_t kPortOffset = 4;

    const KivpSessionPrimaryChannel& channel = get_primary_channel();
    KivpChannelContext context{msg::_struct::header::KivpStructProtocolHeader::get_magic(), kContextFormat,
                               static_cast<std::uint8_t>(transport_code(channel))};
    if (const transport::KivtTxCtrlEndPoint* const end_point = channel.get_end_point())
        zelt::store_big_endian(&context[kPortOffset], end_point->get_server_port(is_server_side()));
    return context;
}

void KivpSessionHandler::fill_session_event(interaction::KivpSessionEvent& event) const {
    event = {};
    if (const auto* const filter = negotiation_->get_encryption_filter())
        event.set_security_description(filter->get_transformation() +
                                       (filter->has_integrity() ? "/" + filter->get_mac_name() : ""));
    get_client_negotiation().report_host_key(event);
}

void KivpSessionHandler::apply_user_rights() {
    privsep_.apply_access_rights();
    op_manager_->prepare_resp_msg();
}

void KivpSessionHandler::set_string_converter(const driver::KivdStringConverter& converter) {
    op_manager_->set_string_converter(converter);
}

void KivpSessionHandler::attach_op_handler(Operation& operation) {
    if (!may_continue())
        throw KivpException(kSource, is_aborted() ? get_reason() : reason::kNone);
    op_manager_->load_op_handler_negotiating(operation);
    notify_state_changed();
}

void KivpSessionHandler::notify_state_changed() noexcept {
    wake_sender();
    op_manager_->notify_state_changed();
    const std::lock_guard lock(state_mutex_);
    state_changed_.notify_all();
}

template <class Condition>
void KivpSessionHandler::wait_until(Condition condition) {
    std::unique_lock lock(state_mutex_);
    while (!condition() && !is_aborted())
        state_changed_.wait_for(lock, kLongestStateWait);
}

void KivpSessionHandler::wait_for_op_answer(const Operation& operation) {
    wait_until([&] { return operation.is_negotiated(); });
}

bool KivpSessionHandler::wait_for_op_completion(const Operation& operation) {
    // An operation that is aborted for want of a driver still has its signals to send, and its FINs to exchange.
    const auto is_running = [&] {
        return operation.has_driver() || operation.is_passive() || operation.is_abort_requested();
    };
    wait_until([&] { return !is_running() || operation.is_fin_completed(); });
    return is_running() && operation.is_fin_completed();
}

void KivpSessionHandler::wait_for_op(std::chrono::microseconds longest) {
    outgoing_.wait_for(longest);
}

void KivpSessionHandler::no_further_op() {
    if (!no_further_op_.exchange(true))
        zelt_log_debug(kSource, "no_further_op ...");
    notify_state_changed();
}

bool KivpSessionHandler::is_finished() {
    if (!no_further_op_)
        return false;
    const OperationRef last = op_manager_->find_unnumbered_op();
    return !last || (last->is_fin_resp_received() && last->is_fin_resp_sent());
}

bool KivpSessionHandler::may_continue() {
    return !is_aborted() && !is_finished();
}

bool KivpSessionHandler::can_close_transport() {
    if (abort_completed_ || is_finished())
        return true;
    if (!is_aborted() || nop_pending_)
        return false;
    const DriverAnswer finished = op_manager_->are_all_sendings_finished();
    if (is_failure_code(finished.result) ? finished.result == DriverResult::kNoDriver : finished.value)
        abort_completed_ = true;
    return abort_completed_;
}

bool KivpSessionHandler::is_input_awaited() {
    return !is_aborted() && op_manager_->is_fin_resp_awaited();
}

void KivpSessionHandler::abort(Reason reason) {
    Reason earlier = reason::kNone;
    if (reason == reason::kNone || !abort_reason_.compare_exchange_strong(earlier, reason))
        return;
    zelt_log_debug(kSource, "abort done %u", reason);
    notify_state_changed();
}

Reason KivpSessionHandler::get_reason() const {
    return get_nego_result() != reason::kNone ? get_nego_result() : abort_reason_.load();
}

void KivpSessionHandler::on_transport_failure(Reason reason) noexcept {
    constexpr char kFailure[] = "Failure in transport was detected.The session will abort in a reason (reason=0x%04X).";
    // Once the session is aborted, the failure changes nothing of its end, and the user need not hear of it.
    if (is_aborted())
        zelt_log_debug(kSource, kFailure, reason);
    else
        zelt_log_info(kSource, kFailure, reason);
    try {
        const DriverResult result = op_manager_->no_transport_work_anymore();
        if (is_failure_code(result) && result != DriverResult::kNoDriver)
            zelt_log_info(kSource, "Unexpected driver status on calling noTransportWorkAnyMore : %d",
                          static_cast<int>(result));
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
    // Nobody may be left to send it.
    nop_pending_ = false;
    abort(reason);
    wake_sender();
}

}  // namespace _kiv::proto
