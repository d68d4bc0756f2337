#pragma once

#include "protocol/codec/bundle.h"
#include "protocol/codec/file/request_members.h"

namespace _kiv::proto::msg::_struct::body {

/// Everything that is asked about one file. On the wire, by type code:
///
///     68 78? (66 | 77 | 82 | 84 | 85 | 86) 75? 87? 70* 88* 126?
///
/// Of several request bodies only the first in that order is sent. `prepare` throws `KivpStructException` when there
/// is none, and when a resume request or a file status goes with another than the FileRequest body.
class KivpStructFileRequestExtensionBundle final
    : public Bundle<KivpStructFileRequestExtensionBundle, "FileRequest", body_type::kFileIndicator>,
      public FileIndicatorMember,
      public SourceIndicatorMember,
      public FileRequestMember,
      public RemoveFileRequestMember,
      public MakeDirectoryRequestMember,
      public RenameFileRequestMember,
      public LinkFileRequestMember,
      public ChangeFileAttributesRequestMember,
      public FileResumeRequestMember,
      public FileStatMember,
      public DirectoryRequestsMember,
      public FileRequestExtraOptionsMember,
      public AbortMember {
public:
    /// Written out, so that an entry that a list adds is built member by member rather than zeroed whole first.
    KivpStructFileRequestExtensionBundle() noexcept {}

    std::size_t prepare() override;
    using Bundle::write;
    void write(StructWriter& writer) const;
    void clear() { *this = {}; }

private:
    friend Bundle;

    const KivpStructExtensionBody* request_body() const noexcept;
    template <class Visit>
    void list_members(Visit& visit) {
        visit(file_indicator_, source_indicator_);
        visit.first_of(file_request_, remove_request_, make_directory_, rename_request_, link_request_,
                       change_attributes_);
        visit(resume_request_, file_stat_, directories_, extra_options_, abort_);
    }
    void read_members(MemberReader& reader) override;
};

}  // namespace _kiv::proto::msg::_struct::body
