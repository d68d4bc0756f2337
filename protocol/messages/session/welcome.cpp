#include "protocol/messages/session/welcome.h"

#include "protocol/messages/message_layout.h"

namespace _kiv::proto::msg {

void KivpWelcomeMessage::add_encoding(std::uint16_t code_page) {
    if (!body::KivpStructEncoding::is_supported_encoding(code_page))
        throw KivpMessageException(kSource, "The given code page is not supported.");
    encodings_.add_encoding(code_page);
}

void KivpWelcomeMessage::lay_out(MessageLayout& layout) {
    layout.preamble(Reserved{3});
    layout.open_ended_structure(properties_);
    layout.structure(encodings_);
    layout.chain(challenge_, credentials_, key_exchange_);
}

}  // namespace _kiv::proto::msg
