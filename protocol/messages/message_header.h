#pragma once

#include "protocol/codec/header/message_header.h"
#include "protocol/codec/header/protocol_header.h"
#include "protocol/messages/accessors.h"
#include "protocol/messages/message_kind.h"

namespace _kiv::proto::msg {

/// All that precedes a message's body: the protocol header, the message header and its extension headers. A value;
/// a message holds its own. Setters create the extension header they need, and getters give 0 without it.
class KivpMessageHeader : public MessageTypeTests<KivpMessageHeader> {
public:
    // The encoding flags of an envelope.
    static constexpr std::uint8_t kCompressed = 0x80;
    static constexpr std::uint8_t kEncrypted = 0x40;

    static KivpMessageHeader create(MessageLevel level);

    void set_protocol_version(std::uint8_t major, std::uint8_t minor) noexcept;
    KIV_GET(get_protocol_version, protocol_, get_version);
    KIV_GET(get_protocol_version_major, protocol_, get_version_major);
    KIV_GET(get_protocol_version_minor, protocol_, get_version_minor);
    bool is_session_message() const noexcept { return protocol_.has_flags(ProtocolHeader::kSessionLevel); }

    MessageKind get_kind() const noexcept;
    MessageType get_message_type() const noexcept { return MessageType{message_.get_message_type()}; }
    /// Unless the type is an envelope's it becomes the inner type too.
    void set_message_type(MessageType type) noexcept;

    /// The type of the message at the bottom of all envelopes. It is never sent.
    KIV_FIELD(MessageType, get_inner_message_type, set_inner_message_type, inner_type_);
    bool inner_is_data_chunk() const noexcept { return kind_of(inner_type_) == MessageKind::kDataChunk; }

    /// True for any untyped control message, of which the signal is the only one defined.
    bool is_signal_message() const noexcept { return message_.get_control_type() != 0; }
    bool has_signal_code() const noexcept { return message_.get_control_type() == kSignalCode; }
    KIV_DO(mark_signal, message_, set_signal);
    KIV_SET(set_signal, message_, set_signal_reason, Reason);
    KIV_GET(get_signal, message_, get_signal_reason);
    KIV_DO(clear_signal, message_, clear_signal);

    KIV_GET(has_body_encoding, message_, has_body_encoding);
    KIV_TEST(has_encoding_flags, message_, has_encoding_flags, std::uint8_t);
    KIV_SET(add_encoding_flags, message_, add_encoding_flags, std::uint8_t);
    KIV_SET(remove_encoding_flags, message_, remove_encoding_flags, std::uint8_t);
    /// The type of the message directly inside an envelope, as it is sent.
    MessageType get_encoding_inner_type() const { return MessageType{message_.get_inner_message_type()}; }
    void set_encoding_inner_type(MessageType type) { message_.set_inner_message_type(static_cast<std::uint8_t>(type)); }
    KIV_GET(get_secure_sequence, message_, get_secure_sequence);
    KIV_SET(set_secure_sequence, message_, set_secure_sequence, std::uint32_t);

    KIV_GET(has_operation_sequence, message_, has_operation_indicator);
    KIV_GET(get_operation_sequence, message_, get_operation_id);
    /// Throws `ZeltIllegalArgumentException` for 0.
    KIV_SET(set_operation_sequence, message_, set_operation_id, std::uint16_t);
    KIV_DO(remove_operation_sequence, message_, remove_operation_indicator);

    KIV_GET(has_message_sequence, message_, has_message_sequence);
    KIV_GET(get_message_sequence, message_, get_sequence);
    KIV_SET(set_message_sequence, message_, set_sequence, std::uint32_t);
    KIV_GET(get_message_sequence_aux, message_, get_sequence_aux);
    KIV_SET(set_message_sequence_aux, message_, set_sequence_aux, std::uint32_t);
    KIV_DO(remove_message_sequence, message_, remove_message_sequence);

    std::size_t get_header_length() const noexcept { return protocol_.get_size() + message_.get_size(); }
    KIV_DO(link_extension_headers, message_, link_extensions);
    /// Returns the length as stored, which from 64 KiB on counts the JumboFrame header that it needs.
    std::uint32_t set_message_length(std::size_t total);
    /// The length of the whole message, this header included.
    std::uint32_t get_message_length() const noexcept { return message_.get_length(); }

    void write(filter::KivpMessageIOFilter& filter);
    /// False when the stream ended cleanly between two messages.
    [[nodiscard]] bool read(filter::KivpMessageIOFilter& filter);

private:
    using ProtocolHeader = _struct::header::KivpStructProtocolHeader;

    static constexpr std::uint8_t kSignalCode = 0x01;

    ProtocolHeader protocol_;
    _struct::header::KivpStructMessageHeader message_;
    MessageType inner_type_ = MessageType::kUntyped;
};

}  // namespace _kiv::proto::msg
