#include "protocol/session/session.h"

#include "protocol/filters/envelope/security_filters.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/welcome.h"
#include "protocol/session/channel/channel_handler.h"
#include "protocol/session/channel/end_points.h"
#include "protocol/session/channel/established_info.h"
#include "protocol/session/channel/primary_channel.h"
#include "protocol/session/evt/event_handler.h"
#include "protocol/session/negotiation/client_negotiation.h"
#include "protocol/session/negotiation/exchange.h"
#include "protocol/session/operation/operation_manager.h"
#include "protocol/session/secondary/cluster.h"
#include "protocol/session/session_handler.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using msg::KivpResponseMessage;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltNullPointerException;

constexpr char kSource[] = "_kiv::proto::KivpSession";

constexpr std::chrono::seconds kProgressInterval{5};

KivpSessionOperationHandler& required(const std::shared_ptr<KivpSessionOperationHandler>& operation) {
    if (!operation)
        throw ZeltNullPointerException(kSource);
    return *operation;
}

}  // namespace

KivpSession::KivpSession(std::unique_ptr<KivpSessionHandler> handler, Interceptor* interceptor,
                         interaction::listener::KivpSessionEventListener* listener)
    : handler_(std::move(handler)),
      event_handler_(KivpSessionEventHandler::create(*handler_)),
      interceptor_(interceptor),
      listener_(listener) {
    if (interceptor_)
        interceptor_->set_session_handler(*handler_);
}

KivpSession::~KivpSession() = default;

std::unique_ptr<KivpSession> KivpSession::create(std::unique_ptr<transport::KivtTxCtrlEndPoint> end_point,
                                                 Properties properties, Interceptor& interceptor,
                                                 ClientInteraction interaction) {
    auto* const listener = interaction.session;
    auto handler = KivpSessionHandler::create_client(
        {std::move(properties), KivpSessionChannelDefaultHandler::create()}, std::move(interaction));
    handler->create_primary_channel(std::move(end_point));
    return std::unique_ptr<KivpSession>(new KivpSession(std::move(handler), &interceptor, listener));
}

std::unique_ptr<KivpSession> KivpSession::create_tcp(int descriptor, Properties properties, Interceptor& interceptor,
                                                     ClientInteraction interaction) {
    return create(transport::KivtTxCtrlEndPoint::create_tcp(descriptor), std::move(properties), interceptor,
                  std::move(interaction));
}

std::unique_ptr<KivpSession> KivpSession::create_xarn(int handle, Properties properties, Interceptor& interceptor,
                                                      ClientInteraction interaction) {
    auto end_point = make_xarn_end_point(handle, properties.get());
    return create(std::move(end_point), std::move(properties), interceptor, std::move(interaction));
}

std::unique_ptr<KivpSession> KivpSession::create_ws(int slot, Properties properties, Interceptor& interceptor,
                                                    ClientInteraction interaction) {
    auto end_point = make_ws_end_point(slot, properties.get());
    return create(std::move(end_point), std::move(properties), interceptor, std::move(interaction));
}

std::unique_ptr<KivpSession> KivpSession::create_loopback(transport::KivtLocalLoopback& loopback, Properties properties,
                                                          Interceptor& interceptor,
                                                          interaction::listener::KivpMessageEventListener* messages) {
    auto handler = KivpSessionHandler::create_client_loopback(
        {std::move(properties), KivpSessionChannelDefaultHandler::create()}, {.messages = messages});
    handler->create_primary_channel(loopback);
    return std::unique_ptr<KivpSession>(new KivpSession(std::move(handler), &interceptor, nullptr));
}

std::unique_ptr<KivpSession> KivpSession::create_for_server(std::unique_ptr<KivpSessionHandler> handler) {
    if (!handler)
        throw ZeltNullPointerException(kSource);
    if (!handler->get_primary_channel().find_transport())
        throw ZeltIllegalStateException(kSource);
    return std::unique_ptr<KivpSession>(new KivpSession(std::move(handler), nullptr, nullptr));
}

void KivpSession::connect(Operation& operation) {
    if (handler_->is_server_side())
        throw KivpException(kSource, "The session is in server side.");
    if (!interceptor_ || is_negotiation_finished())
        throw ZeltIllegalStateException(kSource);
    handler_->attach_op_handler(operation);

    interaction::KivpSessionEvent event;
    if (listener_)
        listener_->on_negotiating(event);
    negotiate();
    handler_->fill_session_event(event);

    if (!is_established()) {
        event.set_reason(handler_->get_client_negotiation().get_failure_reason());
        if (listener_)
            listener_->on_failed(event);
        throw KivpException(kSource, event.get_reason());
    }
    if (listener_)
        listener_->on_established(event);
    interceptor_ = nullptr;
}

void KivpSession::negotiate() {
    ClientNegotiation& client = handler_->get_client_negotiation();
    NegotiationExchange exchange(kSource, *handler_, *interceptor_);
    KivpSessionPrimaryChannel& channel = handler_->get_primary_channel();
    channel.set_negotiating(true);
    const zelt::ScopeExit ended([&] { channel.set_negotiating(false); });

    const auto welcome = channel.recv_welcome_msg();
    if (!welcome)
        throw_no_welcome(kSource);
    exchange.notify(*welcome, [&] { client.notify_welcome_msg(*welcome); });
    exchange.take_turn();

    exchange.send(*client.next_hello_msg());
    const auto first = client.is_finished() ? nullptr : exchange.receive<KivpResponseMessage>();
    if (!first)
        return;
    exchange.notify(*first, [&] { client.notify_first_resp_msg(*first); });
    client.make_secure_msg_filters();
    exchange.take_turn();
    if (client.is_finished())
        return;

    exchange.send(*client.prepare_req_msg_on_nego());
    const auto second = client.is_finished() ? nullptr : exchange.receive<KivpResponseMessage>();
    if (!second)
        return;
    exchange.notify(*second, [&] { client.notify_second_resp_msg(*second); });
    exchange.take_turn();
}

void KivpSession::await_op_acceptance(const std::shared_ptr<Operation>& operation) {
    accept_op(required(operation), operation);
}

void KivpSession::attach_and_await_op(const std::shared_ptr<Operation>& operation) {
    handler_->attach_op_handler(required(operation));
    await_op_acceptance(operation);
}

void KivpSession::await_requested_op(const std::shared_ptr<Operation>& operation) {
    if (!required(operation).is_negotiated())
        throw ZeltIllegalStateException(kSource);
    await_op_acceptance(operation);
}

KivpSession::Operation* KivpSession::take_next_op() {
    while (Operation* const operation = handler_->get_op_manager().wait_for_next_op()) {
        try {
            accept_op(*operation, nullptr);
            return operation;
        } catch (const KivpException& refusal) {
            zelt::_rt::report_exception(kSource, refusal);
        }
    }
    return nullptr;
}

void KivpSession::accept_op(Operation& operation, const std::shared_ptr<Operation>& attachment) {
    handler_->wait_for_op_answer(operation);
    const bool answered = operation.is_negotiated();
    if (answered && operation.is_op_info_available()) {
        handler_->get_op_manager().reg_op(operation);
        handler_->notify_state_changed();
        return;
    }
    const Reason reason = answered ? operation.get_negotiation_reason() : get_reason();
    unreg_op(operation);
    throw KivpException(kSource, reason != reason::kNone ? reason : reason::kNegotiationFailed, attachment);
}

void KivpSession::start() {
    KivpSessionPrimaryChannel& channel = handler_->get_primary_channel();
    filter::KivpSessionChannelBondingFilter* const bonding = handler_->get_bonding_filter();
    if (bonding) {
        const std::uint64_t configured = get_properties().get_chbond_outbound_capacity();
        bonding->set_buffer_size(configured != 0 ? configured : get_properties().get_ses_buffer_size_decided());
    }
    channel.setup();
    channel.start();
    try {
        event_handler_->start();
        if (bonding) {
            start_secondary_channels();
            bonding->start();
        }
    } catch (...) {
        // Without them the channel's threads would wait for ever for events that nothing passes on, and so would
        // the join after the failure.
        channel.terminate_threads();
        throw;
    }
}

bool KivpSession::wait_for_op_completion(const Operation& operation) {
    return handler_->wait_for_op_completion(operation);
}

bool KivpSession::unreg_op(Operation& operation) {
    const bool released = handler_->get_op_manager().release_op(operation);
    handler_->notify_state_changed();
    return released;
}

void KivpSession::no_further_op() {
    handler_->no_further_op();
}

void KivpSession::shutdown(bool close_transport, transport::CloseOptions options) {
    handler_->no_further_op();
    handler_->get_primary_channel().shutdown(close_transport, options);
    handler_->shutdown_sch(options);
}

void KivpSession::abort(Reason reason) {
    handler_->get_primary_channel().abort(reason);
    handler_->shutdown_sch({});
}

void KivpSession::join() {
    handler_->get_primary_channel().join();
    event_handler_->join();
    handler_->join_sch();
}

void KivpSession::start_recording(std::chrono::seconds interval,
                                  const util::KivuStatisticsRecorderParameters& parameters) {
    handler_->get_primary_channel().start_recording(interval, parameters);
}

std::chrono::seconds KivpSession::get_interval() const {
    return handler_->get_primary_channel().get_recording_interval();
}

KivpSession::Result KivpSession::record(bool force) {
    const Result result = handler_->get_primary_channel().record(force);
    if (auto* const cluster = handler_->get_sch_cluster())
        cluster->record(force);
    if (result.sampled)
        progress();
    return result;
}

void KivpSession::progress() noexcept {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_progress_ < kProgressInterval)
        return;
    try {
        const msg::KivpTransportStatistics statistics = get_transport_statistics();
        zelt_log_debug(kSource, "progress (tx=%llu bytes, rx=%llu bytes).",
                       static_cast<unsigned long long>(statistics.get_tx_bytes()),
                       static_cast<unsigned long long>(statistics.get_rx_bytes()));
        last_progress_ = now;
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
}

void KivpSession::set_transport_timeout(std::uint32_t seconds, std::uint32_t specified) {
    handler_->get_primary_channel().set_transport_timeout(seconds, specified);
}

void KivpSession::set_bwmgt(std::int64_t send_limit, std::int64_t recv_limit, bool bandwidth_disabled) {
    handler_->get_primary_channel().set_bwmgt(
        {.send_limit = send_limit, .recv_limit = recv_limit, .bandwidth_disabled = bandwidth_disabled});
}

void KivpSession::set_bwmgt_all(std::int64_t send_limit, std::int64_t recv_limit) {
    KivpSessionPrimaryChannel& channel = handler_->get_primary_channel();
    transport::BandwidthSettings settings = channel.get_bwmgt();
    settings.send_limit = send_limit;
    settings.recv_limit = recv_limit;
    channel.set_bwmgt(settings);
    if (auto* const cluster = handler_->get_sch_cluster())
        cluster->set_bwmgt(send_limit, recv_limit);
}

void KivpSession::set_xarn_cong_mode(std::string_view name) {
    handler_->get_primary_channel().set_xarn_cong_mode(name);
}

KivpSessionProperties& KivpSession::get_properties() const {
    return handler_->get_properties();
}

bool KivpSession::is_negotiation_finished() const {
    return handler_->is_negotiation_finished();
}

bool KivpSession::is_established() const {
    return handler_->is_established();
}

bool KivpSession::is_aborted() const {
    return handler_->is_aborted();
}

bool KivpSession::is_finished() const {
    return handler_->is_finished();
}

Reason KivpSession::get_reason() const {
    return handler_->get_reason();
}

bool KivpSession::is_encrypted() const {
    return handler_->has_secure_filters();
}

bool KivpSession::has_integrity() const {
    return is_encrypted() && handler_->get_negotiation().get_encryption_filter()->has_integrity();
}

std::string KivpSession::get_mac_name() const {
    if (!has_integrity())
        throw ZeltIllegalStateException(kSource);
    return handler_->get_negotiation().get_encryption_filter()->get_mac_name();
}

std::size_t KivpSession::get_channel_count() const {
    if (!handler_->get_primary_channel().find_transport())
        return 0;
    const auto* const cluster = handler_->get_sch_cluster();
    return 1 + (cluster ? cluster->count_negotiated() : 0);
}

void KivpSession::set_channels_established_info(KivpProtocolChannelsEstablishedInfo& tcp,
                                                KivpProtocolChannelsEstablishedInfo& xarn,
                                                KivpProtocolChannelsEstablishedInfo& ws) const {
    const KivpSessionPrimaryChannel& channel = handler_->get_primary_channel();
    const auto count = [&](KivpProtocolChannelsEstablishedInfo& info, bool carries_primary) {
        info.set_primary(carries_primary);
        if (!carries_primary)
            return;
        info.get_name() = channel.get_connection_text().kind;
        info.add_channel();
    };
    count(tcp, channel.is_tcp_bound());
    count(xarn, channel.is_xarn_bound());
    count(ws, channel.is_ws_bound());
    if (const auto* const cluster = handler_->get_sch_cluster())
        cluster->set_channels_established_info(tcp, xarn, ws);
}

transport::ConnectionTexts KivpSession::get_connection_text() const {
    return handler_->get_connection_text();
}

msg::KivpTransportStatistics KivpSession::get_transport_statistics() const {
    msg::KivpTransportStatistics statistics;
    handler_->get_primary_channel().get_transport_statistics(statistics);
    if (const auto* const cluster = handler_->get_sch_cluster())
        cluster->fill_transport_statistics(statistics);
    return statistics;
}

SessionStatistics KivpSession::get_statistics() const {
    return handler_->get_statistics();
}

void KivpSession::close_transports() {
    handler_->get_primary_channel().just_close_transport();
    if (auto* const cluster = handler_->get_sch_cluster())
        cluster->close_transports();
}

bool KivpSession::are_transports_closed() const {
    const auto* const cluster = handler_->get_sch_cluster();
    return handler_->get_primary_channel().is_transport_closed() && (!cluster || cluster->are_transports_closed());
}

const KivpSessionIdentifier* KivpSession::get_session_identifier() const {
    const auto* const cluster = handler_->get_sch_cluster();
    return cluster ? &cluster->get_session_identifier() : nullptr;
}

std::optional<std::chrono::system_clock::time_point> KivpSession::get_secondary_ready_time() const {
    const auto* const cluster = handler_->get_sch_cluster();
    return cluster ? cluster->get_all_ready_time() : std::nullopt;
}

void KivpSession::start_secondary_channels() {
    if (handler_->get_sch_cluster())
        handler_->start_sch_cluster();
}

void KivpSession::bind_secondary(const BindRequest& request) {
    serving_handler().bind_secondary_channel(request);
}

void KivpSession::wait_for_secondary_binding() {
    if (auto* const cluster = serving_handler().get_sch_cluster())
        cluster->wait_for_all_sch_bound();
}

void KivpSession::unbind_secondary_transports() {
    if (auto* const cluster = handler_->get_sch_cluster())
        cluster->unbind_transports();
}

KivpSessionHandler& KivpSession::serving_handler() const {
    if (!handler_->is_server_side())
        throw ZeltIllegalStateException(kSource);
    return *handler_;
}

void KivpSession::fork_session() {
    handler_->get_primary_channel().fork_session();
}

void KivpSession::apply_user_rights() {
    serving_handler().apply_user_rights();
}

void KivpSession::revert_privileges() {
    serving_handler().get_privsep().revert_psep();
}

void KivpSession::close_io_handles() {
    serving_handler().get_privsep().close_io_handles();
}

int KivpSession::wait_for_child() {
    return serving_handler().get_privsep().wait_for_child();
}

}  // namespace _kiv::proto
