#include "protocol/messages/session/request.h"

#include "protocol/messages/message_layout.h"

namespace _kiv::proto::msg {

void KivpRequestMessage::lay_out(MessageLayout& layout) {
    layout.preamble(flags_, Reserved{2});
    layout.chain(destination_, destinations_, source_, challenge_response_, credentials_, key_exchange_, abort_,
                 versions_, text_block_, operation_, mode_, path_, fin_, options_, attributes_, extra_options_,
                 module_control_);
}

std::string KivpRequestMessage::trace_fields() const {
    return _struct::hex_fields(first_body_type_, flags_);
}

}  // namespace _kiv::proto::msg
