#pragma once

#include <optional>

#include "protocol/codec/header/extension_headers.h"

namespace _kiv::proto::msg::_struct::header {

/// The two big-endian words behind the protocol header, and the extension headers that they announce, at most one of
/// each kind. Word 1 holds the typed flag, the type and the low half of the message length; word 2 the type of the
/// first extension header. Setters create the extension header they need; getters give 0 without it.
class KivpStructMessageHeader {
public:
    static constexpr std::size_t kMaxLength = 0xFFFFFFFA;

    void set_message_type(std::uint8_t type) noexcept { kind_ = kTyped | type; }
    /// 0 for an untyped message.
    std::uint8_t get_message_type() const noexcept {
        return is_typed() ? static_cast<std::uint8_t>(kind_ & ~kTyped) : 0;
    }
    /// 0 for a typed message.
    std::uint8_t get_control_type() const noexcept { return is_typed() ? 0 : kind_; }

    bool is_signal() const noexcept { return has_bits(get_control_type(), kSignal); }
    void set_signal() noexcept { kind_ = kSignal; }
    void set_signal_reason(Reason reason);
    KIV_GET(get_signal_reason, reset_, get_reason);
    void clear_signal() noexcept;

    KIV_MEMBER(has_body_encoding, remove_body_encoding, body_encoding_);
    KIV_TEST(has_encoding_flags, body_encoding_, has_encoding_flags, std::uint8_t);
    KIV_SET(add_encoding_flags, body_encoding_, add_encoding_flags, std::uint8_t);
    KIV_SET(remove_encoding_flags, body_encoding_, remove_encoding_flags, std::uint8_t);
    KIV_GET(get_inner_message_type, body_encoding_, get_inner_message_type);
    KIV_SET(set_inner_message_type, body_encoding_, set_inner_message_type, std::uint8_t);
    KIV_GET(get_secure_sequence, body_encoding_, get_secure_sequence);
    KIV_SET(set_secure_sequence, body_encoding_, set_secure_sequence, std::uint32_t);

    void set_session_header(const KivpStructSessionExtensionHeader& header) { session_ = header; }
    /// Null when there is none.
    const KivpStructSessionExtensionHeader* get_session_header() const noexcept { return find_member(session_); }

    KIV_MEMBER(has_operation_indicator, remove_operation_indicator, operation_indicator_);
    KIV_GET(get_operation_id, operation_indicator_, get_operation_id);
    /// Throws `ZeltIllegalArgumentException` for 0.
    void set_operation_id(std::uint16_t id);

    KIV_MEMBER(has_message_sequence, remove_message_sequence, message_sequence_);
    KIV_GET(get_sequence, message_sequence_, get_sequence);
    KIV_SET(set_sequence, message_sequence_, set_sequence, std::uint32_t);
    KIV_GET(get_sequence_aux, message_sequence_, get_sequence_aux);
    KIV_SET(set_sequence_aux, message_sequence_, set_sequence_aux, std::uint32_t);

    KIV_FIELD(std::uint8_t, get_first_extension_type, set_first_extension_type, first_extension_type_);
    /// Null for type 0, the end of the chain. Throws `KivpStructException` when there is no such header.
    const KivpStructExtensionHeader* find_extension(std::uint8_t type) const;

    /// The first step of stating a length: drops the JumboFrame header of an earlier one, and chains the others.
    void link_extensions();
    /// Chains the extension headers as they are.
    void relink_extensions();
    /// Both words and all extension headers.
    std::size_t get_size() const noexcept;

    /// States the length of the whole message. From 64 KiB on that takes a JumboFrame header, so the length that is
    /// stored and returned is 4 more. Throws `KivpStructException` above `kMaxLength`.
    std::uint32_t set_length(std::size_t length);
    void set_length_low(std::uint16_t low) noexcept { length_low_ = low; }
    std::uint32_t get_length() const noexcept;

    /// Copies both words, the JumboFrame header, and of a BodyEncoding header the flags and the sequence.
    void copy_to(KivpStructMessageHeader& other) const;

    void write(IOFilter& filter) const;
    /// Returns the bytes consumed, those of the extension headers included.
    std::size_t read(IOFilter& filter);

private:
    static constexpr std::uint8_t kTyped = 0x80;
    static constexpr std::uint8_t kSignal = 0x01;

    bool is_typed() const noexcept { return has_bits(kind_, kTyped); }
    void code(Fields& io);
    /// Calls `action` with the optional of each kind, in chain order.
    template <class Self, class Action>
    static void for_each_slot(Self& self, Action action);
    KivpStructExtensionHeader& add_received_extension(std::uint8_t type);
    void trace(std::size_t size) const;

    std::uint8_t kind_ = 0;
    std::uint8_t first_extension_type_ = 0;
    std::uint16_t length_low_ = 0;
    std::optional<KivpStructJumboFrameExtensionHeader> jumbo_frame_;
    std::optional<KivpStructSessionExtensionHeader> session_;
    std::optional<KivpStructResetExtensionHeader> reset_;
    std::optional<KivpStructBodyEncodingExtensionHeader> body_encoding_;
    std::optional<KivpStructOperationIndicatorExtensionHeader> operation_indicator_;
    std::optional<KivpStructMessageSequenceExtensionHeader> message_sequence_;
};

}  // namespace _kiv::proto::msg::_struct::header
