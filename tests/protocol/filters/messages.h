#pragma once

#include <array>
#include <string>

#include "protocol/messages/file/text_block.h"
#include "protocol/messages/message_factory.h"
#include "protocol/messages/session/nop.h"
#include "protocol/messages/session/request.h"
#include "tests/support/memory_filter.h"

namespace test {

using Message = _kiv::proto::msg::MessageRef<>;

inline constexpr auto kKeyMaterial = [] {
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(0xA0 + i);
    return key;
}();

/// A message of the kind that the header flags select, told from others by its number.
inline Message request(std::uint32_t number = 0) {
    Message message = _kiv::proto::msg::KivpRequestMessage::create(_kiv::proto::msg::MessageLevel::kOperation);
    message->set_message_sequence(number);
    message->prepare();
    return message;
}

/// One of the kind that the content flags select.
inline Message text_block(const std::string& text, std::uint32_t number = 0) {
    using _kiv::proto::msg::KivpSingleTextBlockMessage;
    auto message = KivpSingleTextBlockMessage::create_from_header({});
    message->set_text_block_text(zelt::bytes_of(text));
    message->set_message_sequence(number);
    message->prepare();
    return message;
}

inline zelt::Bytes wire_of(_kiv::proto::msg::KivpMessage& message) {
    MemoryFilter wire;
    message.prepare();
    message.write(wire);
    return wire.bytes;
}

/// Null at the end of the stream.
inline Message read_from(_kiv::proto::msg::filter::KivpMessageIOFilter& filter) {
    _kiv::proto::msg::KivpMessageHeader header;
    return header.read(filter) ? read_message(header, filter) : nullptr;
}

inline Message parse(zelt::Bytes bytes) {
    MemoryFilter wire(std::move(bytes));
    return read_from(wire);
}

}  // namespace test
