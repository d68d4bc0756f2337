#pragma once

#include <cstdint>

#include "protocol/messages/message.h"
#include "runtime/core/bounded_queue.h"

namespace _kiv::proto::msg {

/// What a message counts towards the bytes of a queue: its encoded length when it enters.
struct EncodedLength {
    std::uint64_t operator()(const MessageRef<>& message) const { return message->get_encoded_length(); }
};

/// Messages in order between threads, bounded by their number and their encoded bytes.
using MessageQueue = zelt::BoundedQueue<MessageRef<>, EncodedLength>;

}  // namespace _kiv::proto::msg
