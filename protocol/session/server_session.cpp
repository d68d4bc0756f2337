#include "protocol/session/server_session.h"

#include <utility>

#include "product/services/system.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/welcome.h"
#include "protocol/session/channel/channel_handler.h"
#include "protocol/session/channel/end_points.h"
#include "protocol/session/channel/primary_channel.h"
#include "protocol/session/negotiation/exchange.h"
#include "protocol/session/negotiation/server_negotiation.h"
#include "protocol/session/secondary/binding.h"
#include "protocol/session/session_handler.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

constexpr char kSource[] = "_kiv::proto::KivpServerSession";

constexpr std::uint16_t kFirstReservingMode = 2;

void reserve_payload_buffer(const KivpSessionProperties& properties) {
    if (properties.get_payload_reserve_mode() < kFirstReservingMode)
        return;
    const std::uint64_t size = properties.get_payload_reserve_size();
    if (std::in_range<std::uint32_t>(size) && _rt::KivSystem::reserve(static_cast<std::uint32_t>(size)))
        return;
    zelt_log_info(kSource, "Reserving a payload buffer in the size of %llu bytes was failed.",
                  static_cast<unsigned long long>(size));
    throw KivpException(kSource, reason::kPayloadBufferUnavailable);
}

}  // namespace

KivpServerSession::KivpServerSession(std::unique_ptr<KivpSessionHandler> handler, Interceptor& interceptor)
    : handler_(std::move(handler)), interceptor_(interceptor) {
    interceptor_.set_session_handler(*handler_);
}

KivpServerSession::~KivpServerSession() = default;

ServerCredentials KivpServerSession::prepare_credentials(const KivpSessionProperties& properties,
                                                         _kiv::security::KivsSessionKeyPair session_keys) {
    return ServerNegotiation::make_credentials(properties, std::move(session_keys));
}

std::unique_ptr<KivpServerSession> KivpServerSession::create(std::unique_ptr<transport::KivtTxCtrlEndPoint> end_point,
                                                             ChannelHandler channel_handler, Properties properties,
                                                             Interceptor& interceptor, ServerSecurity security) {
    end_point->set_owns_socket(false);
    auto handler =
        KivpSessionHandler::create_server({std::move(properties), std::move(channel_handler)}, std::move(security));
    handler->create_primary_channel(std::move(end_point));
    return std::unique_ptr<KivpServerSession>(new KivpServerSession(std::move(handler), interceptor));
}

std::unique_ptr<KivpServerSession> KivpServerSession::create_tcp(int descriptor, ChannelHandler channel_handler,
                                                                 Properties properties, Interceptor& interceptor,
                                                                 ServerSecurity security) {
    return create(transport::KivtTxCtrlEndPoint::create_tcp(descriptor), std::move(channel_handler),
                  std::move(properties), interceptor, std::move(security));
}

std::unique_ptr<KivpServerSession> KivpServerSession::create_xarn(int handle, ChannelHandler channel_handler,
                                                                  Properties properties, Interceptor& interceptor,
                                                                  ServerSecurity security) {
    auto end_point = make_xarn_end_point(handle, properties.get());
    return create(std::move(end_point), std::move(channel_handler), std::move(properties), interceptor,
                  std::move(security));
}

std::unique_ptr<KivpServerSession> KivpServerSession::create_ws(int slot, ChannelHandler channel_handler,
                                                                Properties properties, Interceptor& interceptor,
                                                                ServerSecurity security) {
    auto end_point = make_ws_end_point(slot, properties.get());
    return create(std::move(end_point), std::move(channel_handler), std::move(properties), interceptor,
                  std::move(security));
}

std::unique_ptr<KivpServerSession> KivpServerSession::create_loopback(transport::KivtLocalLoopback& loopback,
                                                                      ChannelHandler channel_handler,
                                                                      Properties properties, Interceptor& interceptor) {
    auto handler = KivpSessionHandler::create_server_loopback({std::move(properties), std::move(channel_handler)});
    handler->create_primary_channel(loopback);
    return std::unique_ptr<KivpServerSession>(new KivpServerSession(std::move(handler), interceptor));
}

KivpSessionHandler& KivpServerSession::handler() const {
    if (!handler_)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    return *handler_;
}

std::unique_ptr<KivpSession> KivpServerSession::accept(KivpSessionOperationHandler* operation) {
    if (operation)
        handler().attach_op_handler(*operation);
    negotiate();
    if (!handler_->is_established()) {
        throw KivpException(kSource, "Unexpected state of the session negotiated, not established.",
                            handler_->get_reason());
    }
    return KivpSession::create_for_server(std::move(handler_));
}

void KivpServerSession::negotiate() {
    ServerNegotiation& server = handler().get_server_negotiation();
    NegotiationExchange exchange(kSource, *handler_, interceptor_);
    KivpSessionPrimaryChannel& channel = handler_->get_primary_channel();

    exchange.send(*server.next_welcome_msg());
    const auto hello = channel.recv_hello_msg();
    if (!hello)
        throw KivpException(kSource, "Hello message was not received.");
    if (hello->has_secondary_channel_request())
        throw KivpSecondaryChannelBoundException(kSource, bind_secondary(channel, *hello));
    channel.confirm_primary();
    exchange.notify(*hello, [&] { server.notify_hello_msg(*hello); });
    exchange.take_turn();
    if (server.is_finished())
        return;

    const auto first = server.prepare_first_resp_msg();
    exchange.send(
        *first, [&] { reserve_payload_buffer(handler_->get_properties()); },
        [&] { server.complete_first_resp(*first); });
    if (server.is_finished())
        return;
    server.make_secure_msg_filters();

    if (const auto request = exchange.receive<msg::KivpRequestMessage>()) {
        exchange.notify(*request, [&] { server.notify_req_msg(*request); });
        exchange.take_turn();
    }
    if (server.is_finished())
        return;

    const auto second = server.prepare_second_resp_msg();
    exchange.send(*second, {}, [&] { server.complete_second_resp(*second); });
}

bool KivpServerSession::is_bound_as_secondary() const {
    return handler_ && !handler_->get_primary_channel().find_transport();
}

void KivpServerSession::set_transport_timeout(std::uint32_t seconds) {
    handler().get_primary_channel().set_transport_timeout(seconds, 0);
}

void KivpServerSession::set_bwmgt(std::int64_t send_limit, std::int64_t recv_limit, bool bandwidth_disabled) {
    handler().get_primary_channel().set_bwmgt({.send_limit = send_limit,
                                               .recv_limit = recv_limit,
                                               .load_manager = true,
                                               .bandwidth_disabled = bandwidth_disabled});
}

void KivpServerSession::start_recording(std::chrono::seconds interval,
                                        const util::KivuStatisticsRecorderParameters& parameters) {
    handler().get_primary_channel().start_recording(interval, parameters);
}

std::chrono::seconds KivpServerSession::get_interval() const {
    return handler().get_primary_channel().get_recording_interval();
}

KivpServerSession::Result KivpServerSession::record(bool force) {
    return handler().get_primary_channel().record(force);
}

}  // namespace _kiv::proto
