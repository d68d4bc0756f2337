#pragma once

#include <string>

#include <gmock/gmock.h>

#include "protocol/base/transport_exception.h"
#include "protocol/messages/message_factory.h"
#include "tests/support/hex.h"
#include "tests/support/memory_filter.h"
#include "tests/support/thrown.h"

namespace _kiv::proto::msg {

using test::from_hex;
using test::MemoryFilter;
using test::thrown_by;
using test::to_hex;
using testing::ElementsAre;
using testing::HasSubstr;
using transport::io::KivtIOException;
using zelt::bytes_of;
using zelt::text_of;

inline Bytes encode(KivpMessage& message) {
    MemoryFilter filter;
    message.prepare();
    message.write(filter);
    return filter.bytes;
}

/// Null at a clean end of the stream.
inline MessageRef<> receive(MemoryFilter& filter) {
    KivpMessageHeader header;
    return header.read(filter) ? read_message(header, filter) : nullptr;
}

template <class Filter = MemoryFilter>
MessageRef<> receive(Bytes bytes) {
    Filter filter(std::move(bytes));
    return receive(filter);
}

/// What the peer makes of a message.
template <class Message>
MessageRef<Message> sent(const MessageRef<Message>& message) {
    return message_cast<Message>(receive(encode(*message)));
}

/// The text of the `KivpMessageException` with which these bytes are refused.
inline std::string refusal_of(std::string_view hex) {
    return thrown_by<KivpMessageException>([&] { receive(from_hex(hex)); }).get_message();
}

}  // namespace _kiv::proto::msg
