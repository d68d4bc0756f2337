#pragma once

#include <functional>

#include "protocol/messages/message.h"
#include "protocol/session/negotiation/interceptor.h"

namespace _kiv::proto {

class KivpSessionPrimaryChannel;
class Negotiation;

/// Carries the messages of a negotiation over the primary channel, the same way on either side: with the interceptor's
/// calls around each, and encrypted from the moment there are filters. It lives for the one negotiation.
class NegotiationExchange {
public:
    using Step = std::function<void()>;

    /// `source` names the session in exceptions.
    NegotiationExchange(const char* source, KivpSessionHandler& session,
                        KivpSessionNegotiationIntercepter& interceptor);

    /// `before` runs once the interceptor has added to the message, `after` once it has been sent.
    void send(msg::KivpMessage& message, const Step& before = {}, const Step& after = {});
    /// Has `handle` process a received message.
    void notify(msg::KivpMessage& message, const Step& handle);
    /// Tells the interceptor that it is this side's turn.
    void take_turn();

    /// Waits for the peer's request or response. Null when something else has come: the negotiation has then failed,
    /// or holds the reason that this side's answer gives.
    template <class Message>
    msg::MessageRef<Message> receive() {
        return msg::message_cast<Message>(receive(msg::kind_of(Message::kType)));
    }

private:
    NegotiationProgress advance() noexcept;
    void transmit(msg::KivpMessage& message);
    msg::MessageRef<> encrypt_msg(msg::KivpMessage& message);
    msg::MessageRef<> receive(msg::MessageKind expected);
    msg::MessageRef<> next_message();
    msg::MessageRef<> decrypt_msg(msg::KivpMessage& envelope, msg::MessageKind expected);

    const char* source_;
    KivpSessionHandler& session_;
    Negotiation& negotiation_;
    KivpSessionPrimaryChannel& channel_;
    KivpSessionProperties& properties_;
    KivpSessionNegotiationIntercepter& interceptor_;
    NegotiationProgress progress_ = NegotiationProgress::kNone;
};

}  // namespace _kiv::proto
