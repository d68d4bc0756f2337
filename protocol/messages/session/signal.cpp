#include "protocol/messages/session/signal.h"

namespace _kiv::proto::msg {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "_kiv::proto::msg::KivpSignalMessage";
constexpr MessageTexts kTexts{kSource, ""};

}  // namespace

MessageRef<KivpSignalMessage> KivpSignalMessage::create(Reason reason, MessageLevel level) {
    KivpMessageHeader header = KivpMessageHeader::create(level);
    header.set_signal(reason);
    return create_from_header(header);
}

MessageRef<KivpSignalMessage> KivpSignalMessage::create_from_header(const KivpMessageHeader& header) {
    return MessageRef<KivpSignalMessage>::make(header);
}

KivpSignalMessage::KivpSignalMessage(const KivpMessageHeader& header) : KivpMessage(kTexts, header) {
    if (!header.has_signal_code())
        throw ZeltIllegalArgumentException(kSource);
}

}  // namespace _kiv::proto::msg
