#include "protocol/session/negotiation/exchange.h"

#include <utility>

#include "protocol/base/transport_exception.h"
#include "protocol/filters/envelope/security_filters.h"
#include "protocol/messages/message_factory.h"
#include "protocol/messages/session/envelope.h"
#include "protocol/session/channel/primary_channel.h"
#include "protocol/session/negotiation/negotiation.h"
#include "protocol/session/session_handler.h"

namespace _kiv::proto {

using msg::KivpMessage;
using msg::MessageKind;
using msg::MessageRef;

NegotiationExchange::NegotiationExchange(const char* source, KivpSessionHandler& session,
                                         KivpSessionNegotiationIntercepter& interceptor)
    : source_(source),
      session_(session),
      negotiation_(session.get_negotiation()),
      channel_(session.get_primary_channel()),
      properties_(session.get_properties()),
      interceptor_(interceptor) {}

/// Returns the progress that is left behind.
NegotiationProgress NegotiationExchange::advance() noexcept {
    const int next = progress_ == NegotiationProgress::kNone ? 1 : static_cast<int>(progress_) * 2;
    return std::exchange(progress_, NegotiationProgress{next});
}

void NegotiationExchange::send(KivpMessage& message, const Step& before, const Step& after) {
    const NegotiationProgress previous = advance();
    try {
        interceptor_.on_next_msg(properties_, previous, message);
        if (before)
            before();
        transmit(message);
        interceptor_.on_complete(properties_, previous, message);
        if (after)
            after();
        interceptor_.on_completed(properties_, progress_, message);
    } catch (...) {
        interceptor_.on_fail(properties_, previous, message);
        interceptor_.on_failed(properties_, progress_, message);
        throw;
    }
}

void NegotiationExchange::transmit(KivpMessage& message) {
    message.prepare();
    if (!session_.has_secure_filters())
        return channel_.send_msg(message);
    const MessageRef<> envelope = encrypt_msg(message);
    envelope->prepare();
    channel_.send_msg(*envelope);
}

MessageRef<> NegotiationExchange::encrypt_msg(KivpMessage& message) {
    msg::filter::KivpMessageEncryptionFilter& filter = *negotiation_.get_encryption_filter();
    try {
        message.write(filter);
    } catch (const msg::KivpMessageException& cause) {
        throw KivpException(source_, cause);
    }
    MessageRef<> envelope = filter.take_secure_msg();
    if (!envelope)
        throw KivpException(source_);
    return envelope;
}

void NegotiationExchange::notify(KivpMessage& message, const Step& handle) {
    interceptor_.on_notify(properties_, advance(), message);
    handle();
    session_.notify_msg_event(message);
    interceptor_.on_notified(properties_, progress_, message);
}

void NegotiationExchange::take_turn() {
    interceptor_.on_reserved_a(properties_, progress_);
    interceptor_.on_reserved_b(properties_, progress_);
}

MessageRef<> NegotiationExchange::receive(MessageKind expected) {
    MessageRef<> message = next_message();
    if (message->is_secure()) {
        // A peer that went on under decisions that make no session has sealed it with a key that this side never set
        // up. The message counts as the step that it stands for, and the answer says why it goes unread.
        if (!negotiation_.refuse_sealed_msg())
            return decrypt_msg(*message, expected);
        advance();
        return nullptr;
    }

    // Only a peer that holds the key may go on. One that has none can still say why it gives up.
    const bool may_be_plain = !session_.has_secure_filters() || reason::is_error(message->get_abort_reason());
    if (message->get_kind() == expected && may_be_plain)
        return message;

    const Reason signalled = message->get_header().get_signal();
    negotiation_.fail(reason::is_error(signalled) ? signalled : reason::kNegotiationFailed);
    return nullptr;
}

MessageRef<> NegotiationExchange::next_message() {
    for (;;) {
        transport::Received received = channel_.recv_msg();
        if (received.end_of_stream)
            throw transport::io::KivtIOException(source_, "The stream has ended in the middle of the negotiation.");
        if (received.message && !received.message->is_nop())
            return std::move(received.message);
    }
}

MessageRef<> NegotiationExchange::decrypt_msg(KivpMessage& envelope, MessageKind expected) {
    msg::filter::KivpMessageDecryptionFilter* const filter = negotiation_.get_decryption_filter();
    if (!filter)
        throw KivpException(source_);
    try {
        filter->decrypt_msg(msg::message_cast<msg::KivpSecureMessage>(envelope));
        msg::KivpMessageHeader header;
        if (!header.read(*filter))
            throw KivpException(source_, "Unexpected end of stream in decrypting message.");
        if (header.get_kind() != expected)
            throw KivpException(source_);
        return msg::read_message(header, *filter);
    } catch (const msg::KivpMessageException& cause) {
        throw KivpException(source_, cause);
    }
}

}  // namespace _kiv::proto
