#pragma once

#include "protocol/messages/message.h"

namespace _kiv::proto::msg {

/// A keep-alive or, with a flag, the request to pause or to resume sending.
class KivpNopMessage final : public TypedMessage<KivpNopMessage, "Nop", MessageType::kNop> {
public:
    static constexpr std::uint8_t kPause = 0x80;
    static constexpr std::uint8_t kResume = 0x40;

    using TypedMessage::create;
    using TypedMessage::TypedMessage;

    /// Unlike every other `set_flags` this one adds bits; `store_flags` replaces the byte.
    KIV_BITS(std::uint8_t, has_flags, set_flags, remove_flags, flags_);
    KIV_FIELD(std::uint8_t, get_flags, store_flags, flags_);

private:
    void lay_out(MessageLayout& layout) override;
    std::string trace_fields() const override { return {}; }

    std::uint8_t flags_ = 0;
    std::uint16_t value_ = 0;
};

}  // namespace _kiv::proto::msg
