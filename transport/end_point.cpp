#include "transport/end_point.h"

#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/signal.h"
#include "protocol/messages/session/welcome.h"

namespace _kiv::transport {

using proto::msg::KivpHelloMessage;
using proto::msg::KivpSignalMessage;
using proto::msg::KivpWelcomeMessage;
using proto::msg::message_cast;
using proto::msg::MessageKind;
using proto::msg::MessageRef;

MessageRef<KivpWelcomeMessage> KivtEndPoint::receive_welcome() {
    return message_cast<KivpWelcomeMessage>(
        receive_expected(MessageKind::kWelcome, "The receive message is not a welcome message."));
}

MessageRef<KivpHelloMessage> KivtEndPoint::receive_hello() {
    return message_cast<KivpHelloMessage>(
        receive_expected(MessageKind::kHello, "The receive message is not a hello message."));
}

bool KivtEndPoint::follows_greeting(MessageKind kind) noexcept {
    return kind != MessageKind::kWelcome && kind != MessageKind::kHello && kind != MessageKind::kUnknown;
}

MessageRef<KivpSignalMessage> KivtEndPoint::make_abort_signal(proto::Reason reason) {
    MessageRef<KivpSignalMessage> signal = KivpSignalMessage::create(reason, proto::msg::MessageLevel::kSession);
    signal->prepare();
    return signal;
}

}  // namespace _kiv::transport
