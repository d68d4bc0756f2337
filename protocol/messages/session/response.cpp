#include "protocol/messages/session/response.h"

#include "protocol/messages/message_layout.h"

namespace _kiv::proto::msg {

void KivpResponseMessage::append_environment_modifier() {
    modifiers_.append_current();
    reset_encoded_length();
}

void KivpResponseMessage::lay_out(MessageLayout& layout) {
    layout.preamble(status_, Reserved{2});
    layout.chain(properties_, challenge_, cipher_, compressor_, digest_, key_exchanges_, error_, abort_, versions_,
                 attributes_, modifiers_, extra_options_, module_control_, source_, channel_options_);
}

std::string KivpResponseMessage::trace_fields() const {
    return _struct::hex_fields(first_body_type_, status_) + address_fields(properties_, challenge_, cipher_,
                                                                           compressor_, digest_, error_, abort_,
                                                                           versions_, channel_options_);
}

}  // namespace _kiv::proto::msg
