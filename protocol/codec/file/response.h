#pragma once

#include "protocol/codec/bundle.h"
#include "protocol/codec/file/members.h"

namespace _kiv::proto::msg::_struct::body {

/// The outcome of one file request.
class KivpStructFileResponse final : public ValueStructure<"FileResponse", KivpStructFileResponse>, public FlagByte {
public:
    static constexpr std::uint8_t kSucceeded = 0x01;
    /// An Error body gives the reason.
    static constexpr std::uint8_t kFailed = 0x02;
    static constexpr std::size_t kSize = 15;

    KIV_FIELD(std::uint64_t, get_value64, set_value64, value64_);
    void clear_value64() noexcept { value64_ = 0; }

    void code(Fields& io);

private:
    std::uint64_t value64_ = 0;
};

class KivpStructFileResponseExtensionBody final
    : public Body<"FileResponse", body_type::kFileResponse, Length::kPadded, Trace::kElided> {
public:
    KIV_TEST(has_file_response_flags, response_, has_flags, std::uint8_t);
    KIV_SET(add_file_response_flags, response_, add_flags, std::uint8_t);
    KIV_SET(remove_file_response_flags, response_, remove_flags, std::uint8_t);
    KIV_SET(set_file_response_value64, response_, set_value64, std::uint64_t);
    KIV_GET(get_file_response_value64, response_, get_value64);
    KIV_DO(clear_file_response_value64, response_, clear_value64);

    /// Known without a sizing pass, since every entry of an answer is sized three times on its way out.
    std::size_t get_content_size() const noexcept final { return kHeaderSize + 1 + KivpStructFileResponse::kSize; }

private:
    void code(Fields& io) override { io(Reserved{1}, response_); }

    KivpStructFileResponse response_;
};

class ResumeSpecMember {
public:
    KIV_MEMBER(has_resume_spec, remove_resume_spec, resume_spec_);
    KIV_SET(set_resume_spec_offset, resume_spec_, set_offset, std::uint64_t);
    KIV_GET(get_resume_spec_offset, resume_spec_, get_offset);

protected:
    Boxed<KivpStructFileResumeSpecExtensionBody> resume_spec_;
};

/// The answer to one file request. It is sent as `68 69 127? 76? 78? 87?`; the optional members are accepted in any
/// order, and a later one replaces an earlier one of its kind.
class KivpStructFileResponseExtensionBundle final
    : public Bundle<KivpStructFileResponseExtensionBundle, "FileResponse", body_type::kFileIndicator>,
      public FileIndicatorMember,
      public ErrorMember,
      public ResumeSpecMember,
      public SourceIndicatorMember,
      public FileStatMember {
public:
    /// Written out, so that an entry that a list adds is built member by member rather than zeroed whole first.
    KivpStructFileResponseExtensionBundle() noexcept {}

    KIV_TEST(has_file_response_flags, response_, has_file_response_flags, std::uint8_t);
    KIV_SET(add_file_response_flags, response_, add_file_response_flags, std::uint8_t);
    KIV_SET(remove_file_response_flags, response_, remove_file_response_flags, std::uint8_t);
    KIV_SET(set_file_response_value64, response_, set_file_response_value64, std::uint64_t);
    KIV_GET(get_file_response_value64, response_, get_file_response_value64);
    KIV_DO(clear_file_response_value64, response_, clear_file_response_value64);

private:
    friend Bundle;

    template <class Visit>
    void list_members(Visit& visit) {
        visit(file_indicator_, response_, error_, resume_spec_, source_indicator_, file_stat_);
    }
    void read_members(MemberReader& reader) override;

    KivpStructFileResponseExtensionBody response_;
};

}  // namespace _kiv::proto::msg::_struct::body
