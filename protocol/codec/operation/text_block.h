#pragma once

#include <utility>

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// A text behind a small header whose values are carried unchanged.
class KivpStructTextBlock final : public ValueStructure<"TextBlock", KivpStructTextBlock>, public FlagByte {
public:
    KIV_FIELD(std::uint8_t, get_value1, set_value1, value1_);
    KIV_FIELD(std::uint8_t, get_value2, set_value2, value2_);
    KIV_FIELD(std::uint16_t, get_value3, set_value3, value3_);
    KIV_STRING(get_text, get_text_size, text_);
    void set_text(ByteView text) { text_ = zelt::copy_of(checked_string(kSource, text)); }
    /// Hands the text over and keeps an empty one.
    Bytes release_text() noexcept { return std::exchange(text_, {}); }

    void code(Fields& io);

private:
    std::uint8_t value1_ = 0;
    std::uint8_t value2_ = 0;
    std::uint16_t value3_ = 0;
    Bytes text_;
};

class KivpStructTextBlockExtensionBody final
    : public Body<"TextBlock", body_type::kTextBlock, Length::kPadded, Trace::kElided, Complaint::kPadding> {
public:
    KIV_TEST(has_text_block_flags, block_, has_flags, std::uint8_t);
    KIV_SET(add_text_block_flags, block_, add_flags, std::uint8_t);
    KIV_SET(remove_text_block_flags, block_, remove_flags, std::uint8_t);
    KIV_GET(get_text_block_value1, block_, get_value1);
    KIV_SET(set_text_block_value1, block_, set_value1, std::uint8_t);
    KIV_GET(get_text_block_value2, block_, get_value2);
    KIV_SET(set_text_block_value2, block_, set_value2, std::uint8_t);
    KIV_GET(get_text_block_value3, block_, get_value3);
    KIV_SET(set_text_block_value3, block_, set_value3, std::uint16_t);
    KIV_GET(get_text_block_text, block_, get_text);
    KIV_GET(get_text_block_text_size, block_, get_text_size);
    void set_text_block_text(ByteView text);
    Bytes release_text_block_text() noexcept { return block_.release_text(); }

private:
    void code(Fields& io) override { io(block_); }

    KivpStructTextBlock block_;
};

}  // namespace _kiv::proto::msg::_struct::body
