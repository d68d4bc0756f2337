#include "protocol/messages/message_factory.h"

#include <tuple>

#include "protocol/messages/file/data_chunk.h"
#include "protocol/messages/file/file_request.h"
#include "protocol/messages/file/file_response.h"
#include "protocol/messages/file/file_sync.h"
#include "protocol/messages/file/text_block.h"
#include "protocol/messages/session/envelope.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/nop.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/signal.h"
#include "protocol/messages/session/welcome.h"

namespace _kiv::proto::msg {
namespace {

using zelt::_rt::translate_bad_alloc;

constexpr char kSource[] = "_kiv::proto::msg::KivpMessage";

/// A message of whichever of these classes has the header's type, or null.
template <class... Message>
MessageRef<> create_one_of(const KivpMessageHeader& header) {
    MessageRef<> message;
    const MessageType type = header.get_message_type();
    std::ignore = ((type == Message::kType && (message = Message::create_from_header(header))) || ...);
    return message;
}

MessageRef<> create_if_known(const KivpMessageHeader& header) {
    if (header.has_signal_code())
        return KivpSignalMessage::create_from_header(header);
    return create_one_of<KivpSecureMessage, KivpCompressedMessage, KivpMultipleFileRequestMessage,
                         KivpSingleFileRequestMessage, KivpMultipleFileResponseMessage, KivpSingleFileResponseMessage,
                         KivpMultipleDataChunkMessage, KivpSingleDataChunkMessage, KivpMultipleTextBlockMessage,
                         KivpSingleTextBlockMessage, KivpMultipleFileSyncRequestMessage,
                         KivpSingleFileSyncRequestMessage, KivpMultipleFileSyncResponseMessage,
                         KivpSingleFileSyncResponseMessage, KivpRequestMessage, KivpResponseMessage, KivpNopMessage,
                         KivpWelcomeMessage, KivpHelloMessage>(header);
}

}  // namespace

MessageRef<> create_message(const KivpMessageHeader& header) {
    MessageRef<> message = translate_bad_alloc(kSource, [&] { return create_if_known(header); });
    if (!message)
        throw KivpMessageException(kSource, "Unknown message.");
    return message;
}

MessageRef<> read_message(const KivpMessageHeader& header, filter::KivpMessageIOFilter& filter) {
    MessageRef<> message = create_message(header);
    message->read(filter);
    return message;
}

}  // namespace _kiv::proto::msg
