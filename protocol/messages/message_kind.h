#pragma once

#include <cstdint>

namespace _kiv::proto::msg {

/// The seven-bit type code on the wire. A received header may hold a code that has no name here.
enum class MessageType : std::uint8_t {
    kUntyped = 0x00,  ///< A signal has no code.
    kWelcome = 0x01,
    kHello = 0x02,
    kRequest = 0x03,
    kResponse = 0x21,
    kSingleFileRequest = 0x41,
    kMultipleFileRequest = 0x42,
    kSingleFileSyncRequest = 0x43,
    kMultipleFileSyncRequest = 0x44,
    kSingleDataChunk = 0x51,
    kMultipleDataChunk = 0x52,
    kSingleTextBlock = 0x53,
    kMultipleTextBlock = 0x54,
    kSingleFileResponse = 0x61,
    kMultipleFileResponse = 0x62,
    kSingleFileSyncResponse = 0x63,
    kMultipleFileSyncResponse = 0x64,
    kNop = 0x71,
    kCompressed = 0x7E,
    kSecure = 0x7F,
};

/// What the layers above dispatch on: the single and the multiple form of a message are one kind.
enum class MessageKind : std::uint8_t {
    kWelcome,
    kHello,
    kRequest,
    kResponse,
    kFileRequest,
    kFileResponse,
    kFileSyncRequest,
    kFileSyncResponse,
    kDataChunk,
    kTextBlock,
    kSignal,
    kNop,
    kCompressed,
    kSecure,
    kUnknown,  ///< Only ever the kind of a header: no message is made for it.
};

/// Whether a message belongs to an operation, whose sequence it is then stamped with, or to the session as a whole.
enum class MessageLevel : bool { kOperation, kSession };

constexpr MessageKind kind_of(MessageType type) noexcept {
    using enum MessageType;
    switch (type) {
    case kWelcome: return MessageKind::kWelcome;
    case kHello: return MessageKind::kHello;
    case kRequest: return MessageKind::kRequest;
    case kResponse: return MessageKind::kResponse;
    case kSingleFileRequest:
    case kMultipleFileRequest: return MessageKind::kFileRequest;
    case kSingleFileSyncRequest:
    case kMultipleFileSyncRequest: return MessageKind::kFileSyncRequest;
    case kSingleDataChunk:
    case kMultipleDataChunk: return MessageKind::kDataChunk;
    case kSingleTextBlock:
    case kMultipleTextBlock: return MessageKind::kTextBlock;
    case kSingleFileResponse:
    case kMultipleFileResponse: return MessageKind::kFileResponse;
    case kSingleFileSyncResponse:
    case kMultipleFileSyncResponse: return MessageKind::kFileSyncResponse;
    case kNop: return MessageKind::kNop;
    case kCompressed: return MessageKind::kCompressed;
    case kSecure: return MessageKind::kSecure;
    case kUntyped: break;
    }
    return MessageKind::kUnknown;
}

/// The type tests that a header and a message share. `Self` has `get_message_type`.
template <class Self>
class MessageTypeTests {
public:
    bool is_welcome() const noexcept { return is(MessageType::kWelcome); }
    bool is_hello() const noexcept { return is(MessageType::kHello); }
    bool is_request() const noexcept { return is(MessageType::kRequest); }
    bool is_response() const noexcept { return is(MessageType::kResponse); }
    bool is_nop() const noexcept { return is(MessageType::kNop); }
    bool is_compressed() const noexcept { return is(MessageType::kCompressed); }
    bool is_secure() const noexcept { return is(MessageType::kSecure); }

    bool is_single_file_request() const noexcept { return is(MessageType::kSingleFileRequest); }
    bool is_multiple_file_request() const noexcept { return is(MessageType::kMultipleFileRequest); }
    bool is_single_file_response() const noexcept { return is(MessageType::kSingleFileResponse); }
    bool is_multiple_file_response() const noexcept { return is(MessageType::kMultipleFileResponse); }
    bool is_single_file_sync_request() const noexcept { return is(MessageType::kSingleFileSyncRequest); }
    bool is_multiple_file_sync_request() const noexcept { return is(MessageType::kMultipleFileSyncRequest); }
    bool is_single_file_sync_response() const noexcept { return is(MessageType::kSingleFileSyncResponse); }
    bool is_multiple_file_sync_response() const noexcept { return is(MessageType::kMultipleFileSyncResponse); }
    bool is_single_data_chunk() const noexcept { return is(MessageType::kSingleDataChunk); }
    bool is_multiple_data_chunk() const noexcept { return is(MessageType::kMultipleDataChunk); }
    bool is_single_text_block() const noexcept { return is(MessageType::kSingleTextBlock); }
    bool is_multiple_text_block() const noexcept { return is(MessageType::kMultipleTextBlock); }

    bool is_file_request() const noexcept { return is(MessageKind::kFileRequest); }
    bool is_file_response() const noexcept { return is(MessageKind::kFileResponse); }
    bool is_file_sync_request() const noexcept { return is(MessageKind::kFileSyncRequest); }
    bool is_file_sync_response() const noexcept { return is(MessageKind::kFileSyncResponse); }
    bool is_data_chunk() const noexcept { return is(MessageKind::kDataChunk); }
    bool is_text_block() const noexcept { return is(MessageKind::kTextBlock); }

private:
    MessageType own_type() const noexcept { return static_cast<const Self&>(*this).get_message_type(); }
    bool is(MessageType type) const noexcept { return own_type() == type; }
    bool is(MessageKind kind) const noexcept { return kind_of(own_type()) == kind; }
};

}  // namespace _kiv::proto::msg
