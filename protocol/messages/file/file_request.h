#pragma once

#include "protocol/codec/file/request_bundle.h"
#include "protocol/codec/operation/path.h"
#include "protocol/messages/file/forms.h"
#include "protocol/messages/file/request_accessors.h"

namespace _kiv::proto::msg {

/// What the side that drives an operation asks about files. Every request is answered by a file response.
class KivpFileRequestMessage : public KivpMessage {
public:
    /// The sum of the file sizes in a multiple message's transfer requests; always 0 for a single one.
    virtual std::uint64_t get_total_file_size() const { return 0; }

protected:
    using KivpMessage::KivpMessage;
};

/// The bodies of a single file request: those of a bundle without its grammar, and a mode.
struct SingleFileRequestBodies : body::SourceIndicatorMember,
                                 body::FileRequestMember,
                                 body::RemoveFileRequestMember,
                                 body::MakeDirectoryRequestMember,
                                 body::RenameFileRequestMember,
                                 body::LinkFileRequestMember,
                                 body::ChangeFileAttributesRequestMember,
                                 body::FileResumeRequestMember,
                                 body::FileStatMember,
                                 body::DirectoryRequestsMember,
                                 body::FileRequestExtraOptionsMember {
    KIV_MEMBER(has_file_request, remove_file_request, file_request_);

    // Unlike a bundle's, these create nothing.
    KIV_DO_IF_PRESENT(clear_file_request_kind, file_request_, clear_kind);
    KIV_DO_IF_PRESENT(clear_file_request_file_size, file_request_, clear_file_size);
    KIV_DO_IF_PRESENT(clear_file_request_second_value, file_request_, clear_second_value);
    KIV_SET_IF_PRESENT(add_current_directory_request_flags, directories_, add_flags, std::uint8_t);
    KIV_SET_IF_PRESENT(remove_current_directory_request_flags, directories_, remove_flags, std::uint8_t);
    KIV_SET_IF_PRESENT(set_current_directory_request_path, directories_, set_path, ByteView);
    void set_current_directory_request_attribute(std::uint8_t type, ByteView attribute) {
        if (auto* directory = directories_.current())
            directory->set_attribute(type, attribute);
    }

private:
    friend class KivpSingleFileRequestMessage;

    std::optional<body::KivpStructModeExtensionBody> mode_;
};

/// Any combination of request bodies about one file.
class KivpSingleFileRequestMessage final
    : public WithFileRequest<SingleFileMessage<
          TypedMessage<KivpSingleFileRequestMessage, "SingleFileRequest", MessageType::kSingleFileRequest,
                       "Unknown next message body on KivpSingleFileRequestMessage.", KivpFileRequestMessage>,
          SingleFileRequestBodies>> {
public:
    using WithFileRequest::WithFileRequest;

    KIV_GET(has_file_request, content_, has_file_request);
    KIV_DO(remove_file_request, content_, remove_file_request);
    KIV_DO(remove_directory_requests, content_, clear_directory_requests);
    KIV_DO(remove_extra_options, content_, clear_extra_options);

private:
    void lay_out(MessageLayout& layout) override;
    std::string trace_fields() const override;
};

/// One bundle of bodies for each file.
class KivpMultipleFileRequestMessage final
    : public WithFileRequest<MultipleMessage<
          TypedMessage<KivpMultipleFileRequestMessage, "MultipleFileRequest", MessageType::kMultipleFileRequest,
                       "Unknown next message body on MultipleFileRequestMessage.", KivpFileRequestMessage>,
          body::KivpStructFileRequestExtensionBundle>> {
public:
    using WithFileRequest::WithFileRequest;

    void append_file_request();
    /// Lists a request that was put together elsewhere, so that a refused path leaves nothing behind in the message.
    void append_file_request(Entry&& request);
    /// Lists a request that `fill` puts together in its place. One that it refuses, by throwing, leaves nothing behind.
    template <std::invocable<Entry&> Fill>
    void append_file_request(Fill&& fill) {
        append(std::forward<Fill>(fill));
        count_last_file_size();
    }

    std::uint64_t get_total_file_size() const override;
    void reset_total_file_size() noexcept { total_file_size_.reset(); }

    /// True when there is a current entry, whatever it asks for.
    bool has_file_request() const noexcept { return content_.current() != nullptr; }
    KIV_SET(set_file_indicator_file_index, content_, set_file_indicator_file_index, std::uint32_t);
    KIV_GET(get_file_indicator_file_index, content_, get_file_indicator_file_index);

    // The current entry's abort body. These hide `KivpMessage`'s, whose body this form never sends.
    KIV_GET(has_abort, content_, has_abort);
    KIV_SET(set_abort_reason, content_, set_abort_reason, Reason);
    KIV_GET(get_abort_reason, content_, get_abort_reason);
    KIV_DO_IF_PRESENT(remove_abort, content_, remove_abort);

    // This form has no flags byte.
    bool has_flags(std::uint8_t) const noexcept { return false; }
    void add_flags(std::uint8_t) noexcept {}
    void remove_flags(std::uint8_t) noexcept {}

private:
    void count_last_file_size();

    /// A running total once it has been asked for.
    mutable std::optional<std::uint64_t> total_file_size_;
};

}  // namespace _kiv::proto::msg
