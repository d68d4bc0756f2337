#pragma once

// The bodies of a file request, as mix-ins for the bundle and for the message that carries them without one.

#include <optional>

#include "protocol/codec/file/file_request.h"
#include "protocol/codec/file/members.h"
#include "protocol/codec/file/path_requests.h"
#include "protocol/codec/operation/extra_options.h"

namespace _kiv::proto::msg::_struct::body {

inline constexpr char kRequestBundleSource[] = "_kiv::proto::msg::_struct::body::KivpStructFileRequestExtensionBundle";

class FileRequestMember {
public:
    KIV_TEST(is_file_request_kind, file_request_, is_kind, std::uint8_t);
    KIV_SET(set_file_request_kind, file_request_, set_kind, std::uint8_t);
    KIV_DO(clear_file_request_kind, file_request_, clear_kind);
    KIV_TEST(has_file_request_flags, file_request_, has_flags, std::uint8_t);
    KIV_SET(add_file_request_flags, file_request_, add_flags, std::uint8_t);
    KIV_SET(remove_file_request_flags, file_request_, remove_flags, std::uint8_t);
    KIV_SET_TYPED(set_file_request_digest, file_request_, set_digest);
    KIV_GET(get_file_request_digest_algorithm, file_request_, get_digest_algorithm);
    KIV_GET(get_file_request_digest_units, file_request_, get_digest_units);
    KIV_GET(get_file_request_digest, file_request_, get_digest);
    KIV_GET(get_file_request_digest_length, file_request_, get_digest_length);
    KIV_GET(get_file_request_digest_bits, file_request_, get_digest_bits);
    KIV_SET_TYPED(set_file_request_file_attribute, file_request_, set_file_attribute);
    KIV_GET(get_file_request_file_attribute_type, file_request_, get_file_attribute_type);
    KIV_GET(get_file_request_file_attribute, file_request_, get_file_attribute);
    KIV_GET(get_file_request_file_attribute_length, file_request_, get_file_attribute_length);
    void set_file_request_path(std::uint8_t type, ByteView path, std::uint8_t switches = 0) {
        ensure_member(file_request_).set_path(type, path, switches);
    }
    KIV_GET(get_file_request_path_type, file_request_, get_path_type);
    KIV_GET(get_file_request_path, file_request_, get_path);
    KIV_GET(get_file_request_path_length, file_request_, get_path_length);
    KIV_SET(set_file_request_second_path, file_request_, set_second_path, ByteView);
    KIV_GET(get_file_request_second_path, file_request_, get_second_path);
    KIV_GET(get_file_request_second_path_length, file_request_, get_second_path_length);
    KIV_GET(has_file_request_file_size, file_request_, has_file_size);
    KIV_SET(set_file_request_file_size, file_request_, set_file_size, std::uint64_t);
    KIV_GET(get_file_request_file_size, file_request_, get_file_size);
    KIV_DO(clear_file_request_file_size, file_request_, clear_file_size);
    KIV_GET(has_file_request_second_value, file_request_, has_second_value);
    KIV_SET(set_file_request_second_value, file_request_, set_second_value, std::uint64_t);
    KIV_GET(get_file_request_second_value, file_request_, get_second_value);
    KIV_DO(clear_file_request_second_value, file_request_, clear_second_value);

protected:
    Boxed<KivpStructFileRequestExtensionBody> file_request_;
};

/// Held in place: a remove makes two of these for every file.
class RemoveFileRequestMember {
public:
    KIV_MEMBER(has_remove_file_request, remove_remove_file_request, remove_request_);
    KIV_TEST(is_remove_file_request_kind, remove_request_, is_kind, std::uint8_t);
    KIV_SET(set_remove_file_request_kind, remove_request_, set_kind, std::uint8_t);
    KIV_DO(clear_remove_file_request_kind, remove_request_, clear_kind);
    KIV_TEST(has_remove_file_request_flags, remove_request_, has_flags, std::uint8_t);
    KIV_SET(add_remove_file_request_flags, remove_request_, add_flags, std::uint8_t);
    KIV_SET(remove_remove_file_request_flags, remove_request_, remove_flags, std::uint8_t);
    KIV_TEST(has_remove_file_request_extra_flags, remove_request_, has_extra_flags, std::uint8_t);
    KIV_SET(add_remove_file_request_extra_flags, remove_request_, add_extra_flags, std::uint8_t);
    KIV_SET(remove_remove_file_request_extra_flags, remove_request_, remove_extra_flags, std::uint8_t);
    void set_remove_file_request_path(std::uint8_t type, ByteView path, std::uint8_t entry_flags = 0) {
        ensure_member(remove_request_).set_path(type, path, entry_flags);
    }
    KIV_GET(get_remove_file_request_path_type, remove_request_, get_path_type);
    KIV_GET(get_remove_file_request_path, remove_request_, get_path);
    KIV_GET(get_remove_file_request_path_length, remove_request_, get_path_length);

protected:
    std::optional<KivpStructRemoveFileRequestExtensionBody> remove_request_;
};

class MakeDirectoryRequestMember {
public:
    KIV_MEMBER(has_make_directory_request, remove_make_directory_request, make_directory_);
    KIV_TEST(is_make_directory_request_kind, make_directory_, is_kind, std::uint8_t);
    KIV_SET(set_make_directory_request_kind, make_directory_, set_kind, std::uint8_t);
    KIV_DO(clear_make_directory_request_kind, make_directory_, clear_kind);
    KIV_TEST(has_make_directory_request_flags, make_directory_, has_flags, std::uint8_t);
    KIV_SET(add_make_directory_request_flags, make_directory_, add_flags, std::uint8_t);
    KIV_SET(remove_make_directory_request_flags, make_directory_, remove_flags, std::uint8_t);
    KIV_SET_TYPED(set_make_directory_request_path, make_directory_, set_path);
    KIV_GET(get_make_directory_request_path_type, make_directory_, get_path_type);
    KIV_GET(get_make_directory_request_path, make_directory_, get_path);
    KIV_GET(get_make_directory_request_path_length, make_directory_, get_path_length);

protected:
    Boxed<KivpStructMakeDirectoryRequestExtensionBody> make_directory_;
};

class RenameFileRequestMember {
public:
    KIV_MEMBER(has_rename_file_request, remove_rename_file_request, rename_request_);
    KIV_TEST(is_rename_file_request_kind, rename_request_, is_kind, std::uint8_t);
    KIV_SET(set_rename_file_request_kind, rename_request_, set_kind, std::uint8_t);
    KIV_DO(clear_rename_file_request_kind, rename_request_, clear_kind);
    KIV_TEST(has_rename_file_request_flags, rename_request_, has_flags, std::uint8_t);
    KIV_SET(add_rename_file_request_flags, rename_request_, add_flags, std::uint8_t);
    KIV_SET(remove_rename_file_request_flags, rename_request_, remove_flags, std::uint8_t);
    KIV_TEST(has_rename_file_request_extra_flags, rename_request_, has_extra_flags, std::uint8_t);
    KIV_SET(add_rename_file_request_extra_flags, rename_request_, add_extra_flags, std::uint8_t);
    KIV_SET(remove_rename_file_request_extra_flags, rename_request_, remove_extra_flags, std::uint8_t);
    KIV_SET_TYPED(set_rename_file_request_path, rename_request_, set_path);
    KIV_GET(get_rename_file_request_path_type, rename_request_, get_path_type);
    KIV_GET(get_rename_file_request_path, rename_request_, get_path);
    KIV_GET(get_rename_file_request_path_length, rename_request_, get_path_length);

protected:
    Boxed<KivpStructRenameFileRequestExtensionBody> rename_request_;
};

class LinkFileRequestMember {
public:
    KIV_MEMBER(has_link_file_request, remove_link_file_request, link_request_);
    KIV_TEST(is_link_file_request_kind, link_request_, is_kind, std::uint8_t);
    KIV_SET(set_link_file_request_kind, link_request_, set_kind, std::uint8_t);
    KIV_DO(clear_link_file_request_kind, link_request_, clear_kind);
    KIV_TEST(has_link_file_request_flags, link_request_, has_flags, std::uint8_t);
    KIV_SET(add_link_file_request_flags, link_request_, add_flags, std::uint8_t);
    KIV_SET(remove_link_file_request_flags, link_request_, remove_flags, std::uint8_t);
    KIV_TEST(has_link_file_request_extra_flags, link_request_, has_extra_flags, std::uint8_t);
    KIV_SET(add_link_file_request_extra_flags, link_request_, add_extra_flags, std::uint8_t);
    KIV_SET(remove_link_file_request_extra_flags, link_request_, remove_extra_flags, std::uint8_t);
    KIV_SET_TYPED(set_link_file_request_path, link_request_, set_path);
    KIV_GET(get_link_file_request_path_type, link_request_, get_path_type);
    KIV_GET(get_link_file_request_path, link_request_, get_path);
    KIV_GET(get_link_file_request_path_length, link_request_, get_path_length);

protected:
    Boxed<KivpStructLinkFileRequestExtensionBody> link_request_;
};

class ChangeFileAttributesRequestMember {
public:
    KIV_MEMBER(has_change_file_attributes_request, remove_change_file_attributes_request, change_attributes_);
    KIV_TEST(is_change_file_attributes_request_kind, change_attributes_, is_kind, std::uint8_t);
    KIV_SET(set_change_file_attributes_request_kind, change_attributes_, set_kind, std::uint8_t);
    KIV_DO(clear_change_file_attributes_request_kind, change_attributes_, clear_kind);
    KIV_TEST(has_change_file_attributes_request_flags, change_attributes_, has_flags, std::uint8_t);
    KIV_SET(add_change_file_attributes_request_flags, change_attributes_, add_flags, std::uint8_t);
    KIV_SET(remove_change_file_attributes_request_flags, change_attributes_, remove_flags, std::uint8_t);
    KIV_SET_TYPED(set_change_file_attributes_request_path, change_attributes_, set_path);
    KIV_GET(get_change_file_attributes_request_path_type, change_attributes_, get_path_type);
    KIV_GET(get_change_file_attributes_request_path, change_attributes_, get_path);
    KIV_GET(get_change_file_attributes_request_path_length, change_attributes_, get_path_length);

protected:
    Boxed<KivpStructChangeFileAttributesRequestExtensionBody> change_attributes_;
};

class FileResumeRequestMember {
public:
    KIV_MEMBER(has_file_resume_request, remove_file_resume_request, resume_request_);
    KIV_TEST(has_file_resume_request_flags, resume_request_, has_flags, std::uint8_t);
    KIV_SET(add_file_resume_request_flags, resume_request_, add_flags, std::uint8_t);
    KIV_SET(remove_file_resume_request_flags, resume_request_, remove_flags, std::uint8_t);

protected:
    Boxed<KivpStructFileResumeRequestExtensionBody> resume_request_;
};

class DirectoryRequestsMember {
public:
    std::size_t get_directory_requests_count() const noexcept { return directories_.size(); }
    void rewind_directory_requests() noexcept { directories_.rewind(); }
    bool has_more_directory_requests() const noexcept { return directories_.has_next(); }
    /// Throws `KivpStructException` at the end.
    KivpStructDirectoryRequestExtensionBody& next_directory_request() {
        return directories_.next(kRequestBundleSource);
    }
    void append_directory_request() { directories_.append_current(); }
    void clear_directory_requests() noexcept { directories_.clear(); }

    KIV_TEST(has_current_directory_request_flags, directories_, has_flags, std::uint8_t);
    KIV_SET(add_current_directory_request_flags, directories_, add_flags, std::uint8_t);
    KIV_SET(remove_current_directory_request_flags, directories_, remove_flags, std::uint8_t);
    KIV_SET_TYPED(set_current_directory_request_attribute, directories_, set_attribute);
    KIV_GET(get_current_directory_request_attribute_type, directories_, get_attribute_type);
    KIV_GET(get_current_directory_request_attribute, directories_, get_attribute);
    KIV_GET(get_current_directory_request_attribute_length, directories_, get_attribute_length);
    KIV_SET(set_current_directory_request_path, directories_, set_path, ByteView);
    KIV_GET(get_current_directory_request_path, directories_, get_path);
    KIV_GET(get_current_directory_request_path_length, directories_, get_path_length);

protected:
    SparseEntryList<KivpStructDirectoryRequestExtensionBody> directories_;
};

class FileRequestExtraOptionsMember {
public:
    void rewind_extra_options() noexcept { extra_options_.rewind(); }
    bool has_more_extra_options() const noexcept { return extra_options_.has_next(); }
    /// Throws `KivpStructException` at the end.
    KivpStructFileRequestExtraOptionsExtensionBody& next_extra_options() {
        return extra_options_.next(kRequestBundleSource);
    }
    void append_extra_options() { extra_options_.append_current(); }
    void clear_extra_options() noexcept { extra_options_.clear(); }

    KIV_GET(get_current_extra_options_options_type, extra_options_, get_options_type);
    KIV_GET(has_current_extra_options_transfer_options, extra_options_, has_transfer_options);
    KivpStructTransferFileRequestExtraOptions& ensure_current_extra_options_transfer_options() {
        return extra_options_.ensure_current().ensure_transfer_options();
    }
    /// Throws `ZeltIllegalStateException` when there is no such record.
    const KivpStructTransferFileRequestExtraOptions& get_current_extra_options_transfer_options() const {
        if (!has_current_extra_options_transfer_options())
            throw zelt::_rt::ZeltIllegalStateException(kRequestBundleSource);
        return extra_options_.current()->get_transfer_options();
    }

protected:
    SparseEntryList<KivpStructFileRequestExtraOptionsExtensionBody> extra_options_;
};

}  // namespace _kiv::proto::msg::_struct::body
