#include "protocol/messages/session/nop.h"

#include "protocol/messages/message_layout.h"

namespace _kiv::proto::msg {

void KivpNopMessage::lay_out(MessageLayout& layout) {
    layout.preamble(flags_, value_);
    layout.chain(abort_);
}

}  // namespace _kiv::proto::msg
