#pragma once

// The small bodies that name a file or qualify a request for it.

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// The file, within its operation, that a bundle is about.
class KivpStructFileIndicatorExtensionBody final
    : public Body<"FileIndicator", body_type::kFileIndicator, Length::kOneUnit, Trace::kPlain,
                  Complaint::kInternalError> {
public:
    KIV_FIELD(std::uint32_t, get_file_index, set_file_index, index_);
    /// Known without a sizing pass, since every entry of a file message is sized three times on its way out.
    std::size_t get_content_size() const noexcept final { return kHeaderSize + sizeof index_; }

private:
    void code(Fields& io) override { io(index_); }
    std::string trace_fields(Direction) const override { return hex_fields(index_); }

    std::uint32_t index_ = 0;
};

/// Which of the operation's targets a file belongs to. Without this body it is the first.
class KivpStructSourceIndicatorExtensionBody final
    : public Body<"SourceIndicator", body_type::kSourceIndicator, Length::kOneUnit, Trace::kPlain,
                  Complaint::kInternalError> {
public:
    KIV_FIELD(std::uint32_t, get_source_index, set_source_index, index_);

private:
    void code(Fields& io) override { io(index_); }
    std::string trace_fields(Direction) const override { return hex_fields(index_); }

    std::uint32_t index_ = 0;
};

class KivpStructFileResumeRequestExtensionBody final
    : public Body<"FileResumeRequest", body_type::kFileResumeRequest, Length::kIgnored, Trace::kPadOnWrite>,
      public FlagByte {
    void code(Fields& io) override { io(flags_, Reserved{3}); }
    std::string trace_fields(Direction) const override { return hex_fields(flags_); }
};

class KivpStructFileResumeSpecExtensionBody final
    : public Body<"FileResumeSpec", body_type::kFileResumeSpec, Length::kIgnored, Trace::kPadOnWrite> {
public:
    KIV_FIELD(std::uint64_t, get_offset, set_offset, offset_);

private:
    void code(Fields& io) override { io(Reserved{4}, offset_); }
    std::string trace_fields(Direction) const override { return hex_fields(offset_); }

    std::uint64_t offset_ = 0;
};

/// Its presence is all that it says.
class KivpStructFileOperationExtensionBody final
    : public Body<"FileOperation", body_type::kFileOperation, Length::kOneUnit> {
    void code(Fields&) override {}
};

}  // namespace _kiv::proto::msg::_struct::body
