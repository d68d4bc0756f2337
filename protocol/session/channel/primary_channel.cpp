#include "protocol/session/channel/primary_channel.h"

#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/welcome.h"

namespace _kiv::proto {
namespace {

using transport::KivtTxCtrlEndPoint;
using zelt::_rt::report_current_exception;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltUnsupportedOperationException;

constexpr char kSource[] = "_kiv::proto::KivpSessionPrimaryChannel";

}  // namespace

std::unique_ptr<KivpSessionPrimaryChannel> KivpSessionPrimaryChannel::create(
    std::unique_ptr<KivtTxCtrlEndPoint> end_point, ChannelHost& host, bool server_side) {
    std::unique_ptr<KivpSessionPrimaryChannel> channel(new KivpSessionPrimaryChannel(host, server_side));
    channel->unconfirmed_ = end_point && server_side;
    channel->end_point_ = std::move(end_point);
    return channel;
}

std::unique_ptr<KivpSessionPrimaryChannel> KivpSessionPrimaryChannel::create_loopback(
    transport::KivtLocalLoopback& peer, ChannelHost& host, bool server_side) {
    std::unique_ptr<KivpSessionPrimaryChannel> channel(new KivpSessionPrimaryChannel(host, server_side));
    channel->loopback_ = &peer;
    return channel;
}

transport::KivtEndPoint& KivpSessionPrimaryChannel::require_transport() const {
    if (transport::KivtEndPoint* transport = find_transport())
        return *transport;
    throw ZeltIllegalStateException(kSource);
}

void KivpSessionPrimaryChannel::set_negotiating(bool negotiating) {
    require_transport().set_signal_handling(negotiating);
}

void KivpSessionPrimaryChannel::send_msg(msg::KivpMessage& message) {
    if (!is_loopback() || !message.is_secure())
        require_transport().send_msg(message);
}

msg::MessageRef<msg::KivpWelcomeMessage> KivpSessionPrimaryChannel::recv_welcome_msg() {
    return require_transport().receive_welcome();
}

msg::MessageRef<msg::KivpHelloMessage> KivpSessionPrimaryChannel::recv_hello_msg() {
    return require_transport().receive_hello();
}

transport::Received KivpSessionPrimaryChannel::recv_msg() {
    for (;;) {
        transport::Received received = require_transport().receive_negotiation_message();
        if (received.message || !is_loopback())
            return received;
        loopback_->wait_for_message();
    }
}

void KivpSessionPrimaryChannel::confirm_primary() noexcept {
    unconfirmed_ = false;
    if (is_loopback())
        return;
    try {
        channel_handler().on_transport_timeout_set(*this, require_end_point().get_timeout());
        channel_handler().on_bwmgt_set(*this, get_bwmgt());
        channel_handler().on_transport_stat_recording_setup(*this, describe_recording());
    } catch (...) {
        report_current_exception(kSource);
    }
}

std::unique_ptr<KivtTxCtrlEndPoint> KivpSessionPrimaryChannel::release_end_point() {
    require_end_point().set_owns_socket(true);
    unconfirmed_ = false;
    return std::move(end_point_);
}

void KivpSessionPrimaryChannel::fork_session() const {
    if (!is_server_side() || !has_end_point())
        throw ZeltIllegalStateException(kSource);
    throw ZeltUnsupportedOperationException(kSource);
}

void KivpSessionPrimaryChannel::disable_can_send_content() {
    can_send_content_ = false;
    channel_handler().on_can_send_content_disabled(*this);
}

void KivpSessionPrimaryChannel::setup_filters() {
    if (is_loopback())
        create_pipeline(nullptr, nullptr);
    else if (host_.has_secure_filters())
        create_pipeline(host_.setup_secure_msg_filter(), host_.get_decryption_filter());
    else
        create_pipeline_with_own_filters();
}

}  // namespace _kiv::proto
