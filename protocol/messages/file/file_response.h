#pragma once

#include "protocol/codec/file/response.h"
#include "protocol/messages/file/accessors.h"
#include "protocol/messages/file/forms.h"

namespace _kiv::proto::msg {

/// The outcomes of file requests, one for each file.
class KivpFileResponseMessage : public KivpMessage {
public:
    // The file response flags.
    static constexpr std::uint8_t kSucceeded = body::KivpStructFileResponse::kSucceeded;
    static constexpr std::uint8_t kFailed = body::KivpStructFileResponse::kFailed;

protected:
    using KivpMessage::KivpMessage;
};

/// All that the single and the multiple file response have in common. The latter works on its current entry.
template <class Base>
class WithFileResponse : public WithError<WithFileStat<Base>> {
public:
    using WithFileResponse::WithError::WithError;

    KIV_TEST(has_file_response_flags, this->content_, has_file_response_flags, std::uint8_t);
    KIV_SET(add_file_response_flags, this->content_, add_file_response_flags, std::uint8_t);
    KIV_SET_IF_PRESENT(remove_file_response_flags, this->content_, remove_file_response_flags, std::uint8_t);
    KIV_SET(set_file_response_value64, this->content_, set_file_response_value64, std::uint64_t);
    KIV_GET(get_file_response_value64, this->content_, get_file_response_value64);
    KIV_DO_IF_PRESENT(clear_file_response_value64, this->content_, clear_file_response_value64);

    KIV_GET(has_resume_spec, this->content_, has_resume_spec);
    KIV_DO_IF_PRESENT(remove_resume_spec, this->content_, remove_resume_spec);
    KIV_SET(set_resume_spec_offset, this->content_, set_resume_spec_offset, std::uint64_t);
    KIV_GET(get_resume_spec_offset, this->content_, get_resume_spec_offset);
};

/// As a bundle, but the outcome has no body of its own.
struct SingleFileResponseBodies : body::ErrorMember, body::ResumeSpecMember, body::FileStatMember {
    KIV_TEST(has_file_response_flags, outcome_, has_flags, std::uint8_t);
    KIV_SET(add_file_response_flags, outcome_, add_flags, std::uint8_t);
    KIV_SET(remove_file_response_flags, outcome_, remove_flags, std::uint8_t);
    KIV_SET(set_file_response_value64, outcome_, set_value64, std::uint64_t);
    KIV_GET(get_file_response_value64, outcome_, get_value64);
    KIV_DO(clear_file_response_value64, outcome_, clear_value64);

private:
    friend class KivpSingleFileResponseMessage;

    body::KivpStructFileResponse outcome_;
};

class KivpSingleFileResponseMessage final
    : public WithFileResponse<SingleFileMessage<
          TypedMessage<KivpSingleFileResponseMessage, "SingleFileResponse", MessageType::kSingleFileResponse,
                       "Unknown next message body on SingleFileResponseMessage.", KivpFileResponseMessage>,
          SingleFileResponseBodies>> {
public:
    using WithFileResponse::WithFileResponse;

private:
    void lay_out(MessageLayout& layout) override {
        layout.preamble(flags_, Reserved{2}, file_index_, Reserved{1});
        layout.structure(content_.outcome_);
        layout.chain(content_.error_, content_.resume_spec_, content_.file_stat_);
    }
};

class KivpMultipleFileResponseMessage final
    : public WithFileResponse<MultipleMessage<
          TypedMessage<KivpMultipleFileResponseMessage, "MultipleFileResponse", MessageType::kMultipleFileResponse,
                       "Unknown next message body on MultipleFileResponseMessage.", KivpFileResponseMessage>,
          body::KivpStructFileResponseExtensionBundle>> {
public:
    using WithFileResponse::WithFileResponse;

    void append_file_response() { append_current(); }
    /// Lists a response that was put together elsewhere.
    void append_file_response(Entry&& response) { append(std::move(response)); }
    /// Lists a response that `fill` puts together in its place.
    template <std::invocable<Entry&> Fill>
    void append_file_response(Fill&& fill) {
        append(std::forward<Fill>(fill));
    }

    KIV_SET(set_file_index, content_, set_file_indicator_file_index, std::uint32_t);
    KIV_GET(get_file_index, content_, get_file_indicator_file_index);
};

}  // namespace _kiv::proto::msg
