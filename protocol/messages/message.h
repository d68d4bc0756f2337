#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "protocol/codec/operation/control.h"
#include "protocol/messages/message_header.h"
#include "protocol/messages/message_ref.h"

namespace _kiv::proto::msg {

class MessageLayout;

/// What a message class says about itself when it fails.
struct MessageTexts {
    const char* source;
    /// The message of the exception for a received body that the class does not accept.
    const char* unknown_body;
};

/// The unit that two peers exchange. One to be sent is made by its class's `create`, filled, prepared and written;
/// a received one comes from `read_message`. It is held through `MessageRef`s, possibly by several queues at once,
/// but only one thread at a time may change, prepare or write it.
class KivpMessage : public MessageTypeTests<KivpMessage> {
public:
    KivpMessage(const KivpMessage&) = delete;
    KivpMessage& operator=(const KivpMessage&) = delete;
    virtual ~KivpMessage() = default;

    const KivpMessageHeader& get_header() const noexcept { return header_; }
    MessageKind get_kind() const noexcept { return header_.get_kind(); }
    MessageType get_message_type() const noexcept { return header_.get_message_type(); }
    KIV_GET(is_signal_message, header_, is_signal_message);
    KIV_GET(is_session_message, header_, is_session_message);
    KIV_GET(inner_is_data_chunk, header_, inner_is_data_chunk);

    /// The major number is in the upper five bits, the minor in the lower three.
    void set_protocol_version(std::uint8_t version) noexcept;
    KIV_GET(get_protocol_version, header_, get_protocol_version);
    KIV_GET(get_operation_sequence, header_, get_operation_sequence);
    KIV_SET(set_operation_sequence, header_, set_operation_sequence, std::uint16_t);
    KIV_GET(has_message_sequence, header_, has_message_sequence);
    KIV_GET(get_message_sequence, header_, get_message_sequence);
    KIV_SET(set_message_sequence, header_, set_message_sequence, std::uint32_t);
    KIV_GET(get_message_sequence_aux, header_, get_message_sequence_aux);
    KIV_SET(set_message_sequence_aux, header_, set_message_sequence_aux, std::uint32_t);

    /// Only the hello, request, response, NOP and single file request send their abort body.
    KIV_MEMBER(has_abort, remove_abort, abort_);
    KIV_SET(set_abort, abort_, set_reason, Reason);
    KIV_GET(get_abort_reason, abort_, get_reason);

    /// For the queue that built the message; it is never sent.
    KIV_FIELD(std::uint8_t, get_queue_mark, set_queue_mark, queue_mark_);

    /// The number of items carried: 1, except in the multiple forms.
    virtual std::uint32_t get_count() const noexcept { return 1; }

    /// The bytes on the wire, header included. Once known it is kept, whatever setters do, until the next `prepare`,
    /// append or `reset_encoded_length`.
    std::uint32_t get_encoded_length() const;
    void reset_encoded_length() noexcept { keep_encoded_length(0); }

    /// Links the bodies and states the length in the header, and returns that length. It must come between the last
    /// change and `write`, and may be repeated.
    std::uint32_t prepare();
    /// The step of `prepare` that chains the bodies and brings their length fields up to date. Returns the bytes behind
    /// the header.
    std::size_t link_bodies();
    /// Normally left to `prepare`, which overwrites it.
    void set_first_body_type(std::uint8_t type) noexcept { first_body_type_ = type; }

    /// Writes header and body. Throws `KivpMessageException` when a body that `prepare` linked is gone.
    void write(filter::KivpMessageIOFilter& filter);
    /// Reads the body that follows the header; nothing once it has been read or written. Throws
    /// `KivpMessageException` for a malformed body and `KivtIOException` when the stream ends first.
    void read(filter::KivpMessageIOFilter& filter);

    // For `MessageRef`. A new message has one reference; whoever drops the last one is told so and deletes it.
    void retain() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }
    [[nodiscard]] bool release() noexcept { return references_.fetch_sub(1, std::memory_order_acq_rel) == 1; }

protected:
    KivpMessage(const MessageTexts& texts, const KivpMessageHeader& header) : header_(header), texts_(texts) {}

    /// Lists the parts of the body in wire order, for every pass: sizing, linking, writing and reading.
    virtual void lay_out(MessageLayout& layout) = 0;
    /// The line for the investigation log, if any, once the message has been written or read.
    virtual std::string trace_fields() const;

    void keep_encoded_length(std::size_t length) const noexcept;
    /// Forgets that the message was ever prepared, written or read.
    void reset_coding() noexcept;

    KivpMessageHeader header_;
    std::optional<_struct::body::KivpStructAbortExtensionBody> abort_;
    /// The first byte of every body: the type of the first link of the chain, or 0.
    std::uint8_t first_body_type_ = 0;

private:
    std::size_t compute_encoded_length() const;
    void trace() const;

    bool body_coded_ = false;
    std::uint8_t queue_mark_ = 0;
    const MessageTexts& texts_;
    /// Atomic because a queue may ask for it while the sender prepares the message.
    mutable std::atomic<std::uint32_t> encoded_length_ = 0;
    std::atomic<std::int32_t> references_ = 1;
};

/// Base of the class `Kivp<Name>Message`: stamps its type and gives it its name and its factory for received headers.
template <class Self, zelt::_rt::TypeText Name, MessageType Type, zelt::_rt::TypeText UnknownBody = "",
          class Family = KivpMessage>
class TypedMessage : public Family {
public:
    static constexpr MessageType kType = Type;
    static constexpr const char* kSource = _struct::kJoinedName<"_kiv::proto::msg::Kivp", Name, "Message">.data();

    static MessageRef<Self> create_from_header(const KivpMessageHeader& header) {
        return MessageRef<Self>::make(header);
    }

    explicit TypedMessage(const KivpMessageHeader& header) : Family(kTexts, header) {
        this->header_.set_message_type(Type);
    }

protected:
    static MessageRef<Self> create(MessageLevel level) { return create_from_header(KivpMessageHeader::create(level)); }

private:
    static constexpr MessageTexts kTexts{kSource, UnknownBody.text};
};

/// The message as the class that its kind or type has just announced. Any other class is an internal error.
template <class Derived>
Derived& message_cast(KivpMessage& message) {
    Derived* derived = nullptr;
    // A final class is the message's own class or none of its bases, which the two classes' identities tell at once,
    // with no search through the hierarchy.
    if constexpr (std::is_final_v<Derived>)
        derived = typeid(message) == typeid(Derived) ? static_cast<Derived*>(&message) : nullptr;
    else
        derived = dynamic_cast<Derived*>(&message);
    if (!derived)
        zelt::_rt::throw_internal_error("_kiv::proto::msg::KivpMessage");
    return *derived;
}

/// The same for a handle; a null one stays null.
template <class Derived, class Message>
MessageRef<Derived> message_cast(const MessageRef<Message>& message) {
    return message ? MessageRef<Derived>::share(message_cast<Derived>(*message)) : nullptr;
}

}  // namespace _kiv::proto::msg
