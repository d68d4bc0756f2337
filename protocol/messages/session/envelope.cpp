#include "protocol/messages/session/envelope.h"

#include "protocol/messages/message_layout.h"

namespace _kiv::proto::msg {

void EnvelopeMessage::set_payload(Bytes payload) noexcept {
    payload_buffer_ = std::move(payload);
    payload_ = payload_buffer_;
}

void KivpCompressedMessage::lay_out(MessageLayout& layout) {
    layout.preamble(Reserved{7});
    if (!layout.is_reading())
        return layout.put(payload_);

    read_buffer_ = layout.read_payload(layout.remaining());
    payload_ = read_buffer_;
}

void KivpSecureMessage::set_mac(Bytes mac) {
    // Moving the buffer leaves its bytes where they are.
    assign_mac(mac);
    mac_buffer_ = std::move(mac);
}

void KivpSecureMessage::assign_mac(ByteView mac) {
    mac_ = translate_codec_error(kSource, [&] { return _struct::checked_string(kSource, mac); });
}

void KivpSecureMessage::lay_out(MessageLayout& layout) {
    auto mac_length = static_cast<std::uint16_t>(mac_.size());
    layout.preamble(Reserved{5}, mac_length);
    if (!layout.is_reading()) {
        layout.put(payload_);
        layout.put(mac_);
        return;
    }

    const std::size_t payload_length = layout.remaining(mac_length);
    read_buffer_ = layout.read_payload(payload_length + mac_length);
    payload_ = ByteView(read_buffer_).first(payload_length);
    mac_ = ByteView(read_buffer_).last(mac_length);
}

}  // namespace _kiv::proto::msg
