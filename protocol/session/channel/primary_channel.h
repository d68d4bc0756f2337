#pragma once

#include <memory>

#include "protocol/session/channel/channel.h"

namespace _kiv::proto {

/// The channel over which a session is negotiated, and with which it then runs. The session handler owns it.
class KivpSessionPrimaryChannel final : public KivpSessionChannel,
                                        public ipc::RefusesTransfer<"_kiv::proto::KivpSessionPrimaryChannel"> {
public:
    static std::unique_ptr<KivpSessionPrimaryChannel> create(std::unique_ptr<transport::KivtTxCtrlEndPoint> end_point,
                                                             ChannelHost& host, bool server_side);
    /// The peer outlives the channel, which then neither encrypts nor compresses.
    static std::unique_ptr<KivpSessionPrimaryChannel> create_loopback(transport::KivtLocalLoopback& peer,
                                                                      ChannelHost& host, bool server_side);

    /// False on a loopback, and on a server until the HELLO has shown that the connection opens a session.
    bool is_primary() const noexcept override { return has_end_point() && !unconfirmed_; }
    bool is_secondary() const noexcept override { return false; }

    // The negotiation's messages, before the threads start.
    void set_negotiating(bool negotiating);
    /// The message is prepared. A loopback sends no envelope.
    void send_msg(msg::KivpMessage& message);
    // These wait for a message. The first two give null at the end of the stream.
    msg::MessageRef<msg::KivpWelcomeMessage> recv_welcome_msg();
    msg::MessageRef<msg::KivpHelloMessage> recv_hello_msg();
    transport::Received recv_msg();

    /// The connection's HELLO opens a new session.
    void confirm_primary() noexcept;
    /// The connection is a secondary channel of another session, which takes it over with its socket.
    std::unique_ptr<transport::KivtTxCtrlEndPoint> release_end_point();
    /// A session cannot move to a process of its own: on a server this throws `ZeltUnsupportedOperationException`.
    [[noreturn]] void fork_session() const;

    /// Leaves the data chunks to the secondary channels.
    void disable_can_send_content();

private:
    KivpSessionPrimaryChannel(ChannelHost& host, bool server_side) : KivpSessionChannel(host, 0, server_side) {}

    void setup_filters() override;
    transport::KivtEndPoint& require_transport() const;

    bool unconfirmed_ = false;
};

}  // namespace _kiv::proto
