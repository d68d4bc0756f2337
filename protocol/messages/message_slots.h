#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "protocol/messages/message.h"

namespace _kiv::proto::msg {

/// What one round of sending takes from its source: at most one message of each kind. A source fills only empty slots.
class MessageSlots {
public:
    /// The kinds that follow a negotiation, in the order in which a round sends them.
    static constexpr std::array kSendOrder = {
        MessageKind::kFileRequest, MessageKind::kFileResponse,    MessageKind::kDataChunk,
        MessageKind::kTextBlock,   MessageKind::kFileSyncRequest, MessageKind::kFileSyncResponse,
        MessageKind::kRequest,     MessageKind::kResponse,        MessageKind::kSignal,
        MessageKind::kNop,         MessageKind::kCompressed,      MessageKind::kSecure};

    MessageRef<>& operator[](MessageKind kind) noexcept { return slots_[static_cast<std::size_t>(kind)]; }
    const MessageRef<>& operator[](MessageKind kind) const noexcept { return slots_[static_cast<std::size_t>(kind)]; }

    std::size_t count() const noexcept {
        return static_cast<std::size_t>(std::ranges::count_if(slots_, [](const auto& slot) { return slot.get(); }));
    }
    bool empty() const noexcept { return count() == 0; }

    /// Calls `visit` with each filled slot, in the order of sending. It may move the message out.
    template <class Visitor>
    void for_each(Visitor&& visit) {
        for (const MessageKind kind : kSendOrder) {
            if (MessageRef<>& slot = (*this)[kind])
                visit(slot);
        }
    }

    /// The source is coming to its end, and the peer's end of stream is to be expected.
    bool end_of_stream = false;

private:
    std::array<MessageRef<>, static_cast<std::size_t>(MessageKind::kUnknown)> slots_;
};

}  // namespace _kiv::proto::msg
