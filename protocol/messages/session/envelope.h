#pragma once

#include "protocol/messages/message.h"

namespace _kiv::proto::msg {

/// Carries the bytes that a filter stage made of one whole message. On the way out it also holds that message, so
/// that the sender can report it as sent. The payload's length is not sent: it is what the header's length leaves.
class EnvelopeMessage : public KivpMessage {
public:
    void set_payload(Bytes payload) noexcept;
    /// The bytes stay the caller's and must outlive their use here.
    void assign_payload(ByteView payload) noexcept { payload_ = payload; }
    KIV_STRING(get_payload, get_payload_length, payload_);

    // These hand over the buffer that was set, or read. The views go on pointing into it.
    Bytes take_payload_buffer() noexcept { return std::exchange(payload_buffer_, {}); }
    Bytes take_read_buffer() noexcept { return std::exchange(read_buffer_, {}); }

    /// Null for a received envelope, and from the second call on.
    MessageRef<> take_inner_message() noexcept { return std::move(inner_); }

protected:
    using KivpMessage::KivpMessage;

    std::string trace_fields() const override { return {}; }

    ByteView payload_;
    Bytes payload_buffer_;
    Bytes read_buffer_;
    MessageRef<> inner_;
};

/// Base of the two envelopes, which are only ever made around a header: a stage's own, or a received one.
template <class Self, zelt::_rt::TypeText Name, MessageType Type>
class Envelope : public TypedMessage<Self, Name, Type, "", EnvelopeMessage> {
public:
    static MessageRef<Self> create_from_header(const KivpMessageHeader& header, MessageRef<> inner = nullptr) {
        MessageRef<Self> envelope = MessageRef<Self>::make(header);
        envelope->inner_ = std::move(inner);
        return envelope;
    }

    using Envelope::TypedMessage::TypedMessage;
};

/// The payload is one complete zlib stream.
class KivpCompressedMessage final : public Envelope<KivpCompressedMessage, "Compressed", MessageType::kCompressed> {
public:
    using Envelope::Envelope;

private:
    void lay_out(MessageLayout& layout) override;
};

/// The payload is an initialisation vector and the ciphertext; the MAC follows it.
class KivpSecureMessage final : public Envelope<KivpSecureMessage, "Secure", MessageType::kSecure> {
public:
    using Envelope::Envelope;

    // As for the payload. Both setters throw `KivpMessageException` for more than 65535 bytes.
    void set_mac(Bytes mac);
    void assign_mac(ByteView mac);
    KIV_STRING(get_mac, get_mac_length, mac_);
    Bytes take_mac_buffer() noexcept { return std::exchange(mac_buffer_, {}); }

    KIV_GET(get_secure_sequence, header_, get_secure_sequence);
    KIV_GET(get_encoding_inner_type, header_, get_encoding_inner_type);

private:
    void lay_out(MessageLayout& layout) override;

    ByteView mac_;
    Bytes mac_buffer_;
};

}  // namespace _kiv::proto::msg
