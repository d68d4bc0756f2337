#pragma once

#include "protocol/codec/operation/text_block.h"
#include "protocol/messages/file/forms.h"

namespace _kiv::proto::msg {

/// Blocks of text, as raw bytes. A block's "text length" is a number that is merely carried; its "byte count" is the
/// size of the text.
class KivpTextBlockMessage : public KivpMessage {
protected:
    using KivpMessage::KivpMessage;
};

/// One block, with neither a body header nor padding.
class KivpSingleTextBlockMessage final
    : public SingleMessage<TypedMessage<KivpSingleTextBlockMessage, "SingleTextBlock", MessageType::kSingleTextBlock,
                                        "", KivpTextBlockMessage>,
                           body::KivpStructTextBlock> {
public:
    using SingleMessage::SingleMessage;

    void clear_first_body_type() noexcept { first_body_type_ = 0; }

    KIV_TEST(has_text_block_flags, content_, has_flags, std::uint8_t);
    KIV_SET(add_text_block_flags, content_, add_flags, std::uint8_t);
    KIV_SET(remove_text_block_flags, content_, remove_flags, std::uint8_t);
    KIV_SET(set_text_block_value1, content_, set_value1, std::uint8_t);
    KIV_GET(get_text_block_value1, content_, get_value1);
    KIV_SET(set_text_block_value2, content_, set_value2, std::uint8_t);
    KIV_GET(get_text_block_value2, content_, get_value2);
    KIV_SET(set_text_block_text_length, content_, set_value3, std::uint16_t);
    KIV_GET(get_text_block_text_length, content_, get_value3);
    KIV_SET(set_text_block_text, content_, set_text, ByteView);
    KIV_GET(get_text_block_text, content_, get_text);
    KIV_GET(get_text_block_byte_count, content_, get_text_size);
    KIV_TAKE(release_text_block_text, content_, release_text);

private:
    void lay_out(MessageLayout& layout) override {
        layout.preamble();
        layout.structure(content_);
        layout.chain();
    }
};

class KivpMultipleTextBlockMessage final
    : public MultipleMessage<
          TypedMessage<KivpMultipleTextBlockMessage, "MultipleTextBlock", MessageType::kMultipleTextBlock,
                       "Unknown next message body on MultipleTextBlockMessage.", KivpTextBlockMessage>,
          body::KivpStructTextBlockExtensionBody> {
public:
    using MultipleMessage::MultipleMessage;

    void append_text_block() { append_current(); }
    void clear_text_blocks() noexcept { clear_entries(); }

    KIV_TEST(has_text_block_flags, content_, has_text_block_flags, std::uint8_t);
    KIV_SET(add_text_block_flags, content_, add_text_block_flags, std::uint8_t);
    KIV_SET_IF_PRESENT(remove_text_block_flags, content_, remove_text_block_flags, std::uint8_t);
    KIV_SET(set_text_block_value1, content_, set_text_block_value1, std::uint8_t);
    KIV_GET(get_text_block_value1, content_, get_text_block_value1);
    KIV_SET(set_text_block_value2, content_, set_text_block_value2, std::uint8_t);
    KIV_GET(get_text_block_value2, content_, get_text_block_value2);
    KIV_SET(set_text_block_text_length, content_, set_text_block_value3, std::uint16_t);
    KIV_GET(get_text_block_text_length, content_, get_text_block_value3);
    KIV_SET(set_text_block_text, content_, set_text_block_text, ByteView);
    KIV_GET(get_text_block_text, content_, get_text_block_text);
    KIV_GET(get_text_block_byte_count, content_, get_text_block_text_size);
    KIV_TAKE(release_text_block_text, content_, release_text_block_text);
};

}  // namespace _kiv::proto::msg
