#pragma once

// The step of a transfer in which the two sides compare their files.

#include "protocol/codec/file/sync.h"
#include "protocol/messages/file/accessors.h"
#include "protocol/messages/file/forms.h"

namespace _kiv::proto::msg {

class KivpFileSyncRequestMessage : public KivpMessage {
protected:
    using KivpMessage::KivpMessage;
};

class KivpSingleFileSyncRequestMessage final
    : public SingleFileMessage<
          TypedMessage<KivpSingleFileSyncRequestMessage, "SingleFileSyncRequest", MessageType::kSingleFileSyncRequest,
                       "Unknown next message body on KivpSingleFileSyncRequestMessage.", KivpFileSyncRequestMessage>,
          std::optional<body::KivpStructFileSyncRequestExtensionBody>> {
public:
    using SingleFileMessage::SingleFileMessage;

    KIV_TEST(is_sync_mode, content_, is_sync_mode, std::uint8_t);
    KIV_SET(set_sync_mode, content_, set_sync_mode, std::uint8_t);
    KIV_DO(clear_sync_mode, content_, clear_sync_mode);
    KIV_GET(get_file_sync_request_flags, content_, get_flags);
    KIV_TEST(has_file_sync_request_flags, content_, has_flags, std::uint8_t);
    KIV_SET(add_file_sync_request_flags, content_, add_flags, std::uint8_t);
    KIV_SET(remove_file_sync_request_flags, content_, remove_flags, std::uint8_t);
    void set_path(std::uint8_t type, ByteView path);
    KIV_GET(get_path, content_, get_path);
    KIV_GET(get_path_length, content_, get_path_length);

    /// Makes the message as good as new.
    void clear_file_sync_request() noexcept;

private:
    void lay_out(MessageLayout& layout) override;
    std::string trace_fields() const override;
};

class KivpMultipleFileSyncRequestMessage final
    : public MultipleMessage<TypedMessage<KivpMultipleFileSyncRequestMessage, "MultipleFileSyncRequest",
                                          MessageType::kMultipleFileSyncRequest, "", KivpFileSyncRequestMessage>,
                             body::KivpStructFileSyncRequestExtensionBundle> {
public:
    using MultipleMessage::MultipleMessage;

    void append_file_sync_request() { append_current(); }
    void clear_file_sync_requests() noexcept { clear_entries(); }
    void delete_file_sync_requests() noexcept { delete_entries(); }

    KIV_SET(set_file_index, content_, set_file_indicator_file_index, std::uint32_t);
    KIV_GET(get_file_index, content_, get_file_indicator_file_index);
    KIV_TEST(is_sync_mode, content_, is_file_sync_request_sync_mode, std::uint8_t);
    KIV_SET(set_sync_mode, content_, set_file_sync_request_sync_mode, std::uint8_t);
    KIV_DO(clear_sync_mode, content_, clear_file_sync_request_sync_mode);
    KIV_GET(get_file_sync_request_flags, content_, get_file_sync_request_flags);
    KIV_TEST(has_file_sync_request_flags, content_, has_file_sync_request_flags, std::uint8_t);
    KIV_SET(add_file_sync_request_flags, content_, add_file_sync_request_flags, std::uint8_t);
    KIV_SET(remove_file_sync_request_flags, content_, remove_file_sync_request_flags, std::uint8_t);
    KIV_SET_TYPED_CHECKED(set_path, content_, set_file_sync_request_path);
    KIV_GET(get_path, content_, get_file_sync_request_path);
    KIV_GET(get_path_length, content_, get_file_sync_request_path_length);

    KIV_GET(has_bundle_abort, content_, has_abort);
    KIV_SET(set_bundle_abort_reason, content_, set_abort_reason, Reason);
    KIV_GET(get_bundle_abort_reason, content_, get_abort_reason);
    KIV_DO_IF_PRESENT(remove_bundle_abort, content_, remove_abort);
};

class KivpFileSyncResponseMessage : public KivpMessage {
protected:
    using KivpMessage::KivpMessage;
};

/// Only a received message has the acknowledging body.
struct SingleFileSyncResponseBodies : body::ErrorMember {
private:
    friend class KivpSingleFileSyncResponseMessage;

    std::optional<body::KivpStructFileSyncResponseExtensionBody> response_;
};

class KivpSingleFileSyncResponseMessage final
    : public WithError<
          SingleFileMessage<TypedMessage<KivpSingleFileSyncResponseMessage, "SingleFileSyncResponse",
                                         MessageType::kSingleFileSyncResponse, "", KivpFileSyncResponseMessage>,
                            SingleFileSyncResponseBodies>> {
public:
    using WithError::WithError;

private:
    void lay_out(MessageLayout& layout) override;
};

class KivpMultipleFileSyncResponseMessage final
    : public WithError<
          MultipleMessage<TypedMessage<KivpMultipleFileSyncResponseMessage, "MultipleFileSyncResponse",
                                       MessageType::kMultipleFileSyncResponse, "", KivpFileSyncResponseMessage>,
                          body::KivpStructFileSyncResponseExtensionBundle>> {
public:
    using WithError::WithError;

    void append_file_sync_response() { append_current(); }
    void clear_file_sync_responses() noexcept { clear_entries(); }
    void delete_file_sync_responses() noexcept { delete_entries(); }

    KIV_SET(set_file_index, content_, set_file_indicator_file_index, std::uint32_t);
    KIV_GET(get_file_index, content_, get_file_indicator_file_index);
};

}  // namespace _kiv::proto::msg
