#pragma once

#include "protocol/codec/file/file_request.h"
#include "protocol/messages/file/accessors.h"

namespace _kiv::proto::msg {

/// The accessors of the body that asks for a transfer. Mind that a message names its fields otherwise than the body:
///
///     attribute: digest    path: file attribute    path2: path    extra: second path    file time: second value
template <class Base>
class WithTransferRequest : public Base {
public:
    using Base::Base;
    using Base::kSource;

    KIV_TEST(is_file_request_kind, this->content_, is_file_request_kind, std::uint8_t);
    KIV_SET(set_file_request_kind, this->content_, set_file_request_kind, std::uint8_t);
    KIV_DO_IF_PRESENT(clear_file_request_kind, this->content_, clear_file_request_kind);

    KIV_SET_TYPED_CHECKED(set_file_request_attribute, this->content_, set_file_request_digest);
    KIV_GET(get_file_request_attribute_type, this->content_, get_file_request_digest_algorithm);
    KIV_GET(get_file_request_attribute_units, this->content_, get_file_request_digest_units);
    KIV_GET(get_file_request_attribute, this->content_, get_file_request_digest);
    KIV_GET(get_file_request_attribute_length, this->content_, get_file_request_digest_length);
    KIV_GET(get_file_request_attribute_bits, this->content_, get_file_request_digest_bits);

    KIV_SET_TYPED_CHECKED(set_file_request_path, this->content_, set_file_request_file_attribute);
    KIV_GET(get_file_request_path_type, this->content_, get_file_request_file_attribute_type);
    KIV_GET(get_file_request_path, this->content_, get_file_request_file_attribute);
    KIV_GET(get_file_request_path_length, this->content_, get_file_request_file_attribute_length);

    /// `options` are the body's `kPathSwitch1` to `kPathSwitch4`.
    void set_file_request_path2(std::uint8_t type, ByteView path, std::uint8_t options = 0) {
        translate_codec_error(kSource,
                              [&] { ensure_member(this->content_).set_file_request_path(type, path, options); });
    }
    KIV_GET(get_file_request_path2_type, this->content_, get_file_request_path_type);
    KIV_GET(get_file_request_path2, this->content_, get_file_request_path);
    KIV_GET(get_file_request_path2_length, this->content_, get_file_request_path_length);
    bool has_file_request_path2_option1() const { return has_transfer_flags(Body::kPathSwitch1); }
    bool has_file_request_path2_option2() const { return has_transfer_flags(Body::kPathSwitch2); }
    bool has_file_request_path2_option3() const { return has_transfer_flags(Body::kPathSwitch3); }
    bool has_file_request_path2_option4() const { return has_transfer_flags(Body::kPathSwitch4); }

    bool has_file_request_extra() const { return has_transfer_flags(Body::kHasSecondPath); }
    KIV_SET_CHECKED(set_file_request_extra, this->content_, set_file_request_second_path, ByteView);
    KIV_GET(get_file_request_extra, this->content_, get_file_request_second_path);
    KIV_GET(get_file_request_extra_length, this->content_, get_file_request_second_path_length);

    KIV_GET(has_file_request_file_size, this->content_, has_file_request_file_size);
    KIV_SET(set_file_request_file_size, this->content_, set_file_request_file_size, std::uint64_t);
    KIV_GET(get_file_request_file_size, this->content_, get_file_request_file_size);
    KIV_DO_IF_PRESENT(clear_file_request_file_size, this->content_, clear_file_request_file_size);

    KIV_GET(has_file_request_file_time, this->content_, has_file_request_second_value);
    KIV_SET(set_file_request_file_time, this->content_, set_file_request_second_value, std::uint64_t);
    KIV_GET(get_file_request_file_time, this->content_, get_file_request_second_value);
    KIV_DO_IF_PRESENT(clear_file_request_file_time, this->content_, clear_file_request_second_value);

private:
    using Body = body::KivpStructFileRequestExtensionBody;

    KIV_TEST(has_transfer_flags, this->content_, has_file_request_flags, std::uint8_t);
};

/// All that the single and the multiple file request have in common. The latter works on its current entry.
template <class Base>
class WithFileRequest : public WithTransferRequest<WithFileStat<Base>> {
public:
    using WithFileRequest::WithTransferRequest::kSource;
    using WithFileRequest::WithTransferRequest::WithTransferRequest;

    KIV_GET(has_source_indicator, this->content_, has_source_indicator);
    KIV_DO_IF_PRESENT(remove_source_indicator, this->content_, remove_source_indicator);
    KIV_SET(set_source_indicator_source_index, this->content_, set_source_indicator_source_index, std::uint32_t);
    KIV_GET(get_source_indicator_source_index, this->content_, get_source_indicator_source_index);

    KIV_GET(has_remove_file_request, this->content_, has_remove_file_request);
    KIV_DO_IF_PRESENT(remove_remove_file_request, this->content_, remove_remove_file_request);
    KIV_TEST(is_remove_file_request_kind, this->content_, is_remove_file_request_kind, std::uint8_t);
    KIV_SET(set_remove_file_request_kind, this->content_, set_remove_file_request_kind, std::uint8_t);
    KIV_DO(clear_remove_file_request_kind, this->content_, clear_remove_file_request_kind);
    KIV_TEST(has_remove_file_request_flags, this->content_, has_remove_file_request_flags, std::uint8_t);
    KIV_SET(add_remove_file_request_flags, this->content_, add_remove_file_request_flags, std::uint8_t);
    KIV_SET(remove_remove_file_request_flags, this->content_, remove_remove_file_request_flags, std::uint8_t);
    KIV_TEST(has_remove_file_request_extra_flags, this->content_, has_remove_file_request_extra_flags, std::uint8_t);
    KIV_SET(add_remove_file_request_extra_flags, this->content_, add_remove_file_request_extra_flags, std::uint8_t);
    KIV_SET(remove_remove_file_request_extra_flags, this->content_, remove_remove_file_request_extra_flags,
            std::uint8_t);
    /// `entry_flags`, which say what the path names, are added to the flags.
    void set_remove_file_request_path(std::uint8_t type, ByteView path, std::uint8_t entry_flags = 0) {
        translate_codec_error(
            kSource, [&] { ensure_member(this->content_).set_remove_file_request_path(type, path, entry_flags); });
    }
    KIV_GET(get_remove_file_request_path_type, this->content_, get_remove_file_request_path_type);
    KIV_GET(get_remove_file_request_path, this->content_, get_remove_file_request_path);
    KIV_GET(get_remove_file_request_path_length, this->content_, get_remove_file_request_path_length);

    KIV_GET(has_make_directory_request, this->content_, has_make_directory_request);
    KIV_DO_IF_PRESENT(remove_make_directory_request, this->content_, remove_make_directory_request);
    KIV_TEST(is_make_directory_request_kind, this->content_, is_make_directory_request_kind, std::uint8_t);
    KIV_SET(set_make_directory_request_kind, this->content_, set_make_directory_request_kind, std::uint8_t);
    KIV_DO(clear_make_directory_request_kind, this->content_, clear_make_directory_request_kind);
    KIV_TEST(has_make_directory_request_flags, this->content_, has_make_directory_request_flags, std::uint8_t);
    KIV_SET(add_make_directory_request_flags, this->content_, add_make_directory_request_flags, std::uint8_t);
    KIV_SET(remove_make_directory_request_flags, this->content_, remove_make_directory_request_flags, std::uint8_t);
    KIV_SET_TYPED_CHECKED(set_make_directory_request_path, this->content_, set_make_directory_request_path);
    KIV_GET(get_make_directory_request_path_type, this->content_, get_make_directory_request_path_type);
    KIV_GET(get_make_directory_request_path, this->content_, get_make_directory_request_path);
    KIV_GET(get_make_directory_request_path_length, this->content_, get_make_directory_request_path_length);

    KIV_GET(has_rename_file_request, this->content_, has_rename_file_request);
    KIV_DO_IF_PRESENT(remove_rename_file_request, this->content_, remove_rename_file_request);
    KIV_TEST(is_rename_file_request_kind, this->content_, is_rename_file_request_kind, std::uint8_t);
    KIV_SET(set_rename_file_request_kind, this->content_, set_rename_file_request_kind, std::uint8_t);
    KIV_DO(clear_rename_file_request_kind, this->content_, clear_rename_file_request_kind);
    KIV_TEST(has_rename_file_request_flags, this->content_, has_rename_file_request_flags, std::uint8_t);
    KIV_SET(add_rename_file_request_flags, this->content_, add_rename_file_request_flags, std::uint8_t);
    KIV_SET(remove_rename_file_request_flags, this->content_, remove_rename_file_request_flags, std::uint8_t);
    KIV_TEST(has_rename_file_request_extra_flags, this->content_, has_rename_file_request_extra_flags, std::uint8_t);
    KIV_SET(add_rename_file_request_extra_flags, this->content_, add_rename_file_request_extra_flags, std::uint8_t);
    KIV_SET(remove_rename_file_request_extra_flags, this->content_, remove_rename_file_request_extra_flags,
            std::uint8_t);
    KIV_SET_TYPED_CHECKED(set_rename_file_request_path, this->content_, set_rename_file_request_path);
    KIV_GET(get_rename_file_request_path_type, this->content_, get_rename_file_request_path_type);
    KIV_GET(get_rename_file_request_path, this->content_, get_rename_file_request_path);
    KIV_GET(get_rename_file_request_path_length, this->content_, get_rename_file_request_path_length);

    KIV_GET(has_link_file_request, this->content_, has_link_file_request);
    KIV_DO_IF_PRESENT(remove_link_file_request, this->content_, remove_link_file_request);
    KIV_TEST(is_link_file_request_kind, this->content_, is_link_file_request_kind, std::uint8_t);
    KIV_SET(set_link_file_request_kind, this->content_, set_link_file_request_kind, std::uint8_t);
    KIV_DO(clear_link_file_request_kind, this->content_, clear_link_file_request_kind);
    KIV_TEST(has_link_file_request_flags, this->content_, has_link_file_request_flags, std::uint8_t);
    KIV_SET(add_link_file_request_flags, this->content_, add_link_file_request_flags, std::uint8_t);
    KIV_SET(remove_link_file_request_flags, this->content_, remove_link_file_request_flags, std::uint8_t);
    KIV_TEST(has_link_file_request_extra_flags, this->content_, has_link_file_request_extra_flags, std::uint8_t);
    KIV_SET(add_link_file_request_extra_flags, this->content_, add_link_file_request_extra_flags, std::uint8_t);
    KIV_SET(remove_link_file_request_extra_flags, this->content_, remove_link_file_request_extra_flags, std::uint8_t);
    KIV_SET_TYPED_CHECKED(set_link_file_request_path, this->content_, set_link_file_request_path);
    KIV_GET(get_link_file_request_path_type, this->content_, get_link_file_request_path_type);
    KIV_GET(get_link_file_request_path, this->content_, get_link_file_request_path);
    KIV_GET(get_link_file_request_path_length, this->content_, get_link_file_request_path_length);

    KIV_GET(has_change_file_attributes_request, this->content_, has_change_file_attributes_request);
    KIV_DO_IF_PRESENT(remove_change_file_attributes_request, this->content_, remove_change_file_attributes_request);
    KIV_TEST(is_change_file_attributes_request_kind, this->content_, is_change_file_attributes_request_kind,
             std::uint8_t);
    KIV_SET(set_change_file_attributes_request_kind, this->content_, set_change_file_attributes_request_kind,
            std::uint8_t);
    KIV_DO(clear_change_file_attributes_request_kind, this->content_, clear_change_file_attributes_request_kind);
    KIV_TEST(has_change_file_attributes_request_flags, this->content_, has_change_file_attributes_request_flags,
             std::uint8_t);
    KIV_SET(add_change_file_attributes_request_flags, this->content_, add_change_file_attributes_request_flags,
            std::uint8_t);
    KIV_SET(remove_change_file_attributes_request_flags, this->content_, remove_change_file_attributes_request_flags,
            std::uint8_t);
    KIV_SET_TYPED_CHECKED(set_change_file_attributes_request_path, this->content_,
                          set_change_file_attributes_request_path);
    KIV_GET(get_change_file_attributes_request_path_type, this->content_, get_change_file_attributes_request_path_type);
    KIV_GET(get_change_file_attributes_request_path, this->content_, get_change_file_attributes_request_path);
    KIV_GET(get_change_file_attributes_request_path_length, this->content_,
            get_change_file_attributes_request_path_length);

    KIV_GET(has_file_resume_request, this->content_, has_file_resume_request);
    KIV_DO_IF_PRESENT(remove_file_resume_request, this->content_, remove_file_resume_request);
    KIV_TEST(has_file_resume_request_flags, this->content_, has_file_resume_request_flags, std::uint8_t);
    KIV_SET(add_file_resume_request_flags, this->content_, add_file_resume_request_flags, std::uint8_t);
    void remove_file_resume_request_flags(std::uint8_t bits) {
        if (auto& request = ensure_member(this->content_); request.has_file_resume_request())
            request.remove_file_resume_request_flags(bits);
    }

    KIV_GET(get_directory_requests_count, this->content_, get_directory_requests_count);
    KIV_GET(has_more_directory_requests, this->content_, has_more_directory_requests);
    KIV_DO_IF_PRESENT(rewind_directory_requests, this->content_, rewind_directory_requests);
    /// Throws `KivpMessageException` at the end.
    void next_directory_request() {
        if (auto* request = find_mutable_member(this->content_))
            translate_codec_error(kSource, [&] { request->next_directory_request(); });
    }
    void append_directory_request() {
        if (auto* request = find_mutable_member(this->content_))
            request->append_directory_request();
        this->reset_encoded_length();
    }
    KIV_TEST(has_current_directory_request_flags, this->content_, has_current_directory_request_flags, std::uint8_t);
    KIV_SET(add_current_directory_request_flags, this->content_, add_current_directory_request_flags, std::uint8_t);
    KIV_SET(remove_current_directory_request_flags, this->content_, remove_current_directory_request_flags,
            std::uint8_t);
    KIV_SET_TYPED_CHECKED(set_current_directory_request_attribute, this->content_,
                          set_current_directory_request_attribute);
    KIV_GET(get_current_directory_request_attribute_type, this->content_, get_current_directory_request_attribute_type);
    KIV_GET(get_current_directory_request_attribute, this->content_, get_current_directory_request_attribute);
    KIV_GET(get_current_directory_request_attribute_length, this->content_,
            get_current_directory_request_attribute_length);
    KIV_SET_CHECKED(set_current_directory_request_path, this->content_, set_current_directory_request_path, ByteView);
    KIV_GET(get_current_directory_request_path, this->content_, get_current_directory_request_path);
    KIV_GET(get_current_directory_request_path_length, this->content_, get_current_directory_request_path_length);

    KIV_DO_IF_PRESENT(rewind_extra_options, this->content_, rewind_extra_options);
    KIV_GET(has_more_extra_options, this->content_, has_more_extra_options);
    KIV_DO_IF_PRESENT(next_extra_options, this->content_, next_extra_options);
    KIV_DO_IF_PRESENT(append_extra_options, this->content_, append_extra_options);
    KIV_GET(has_current_extra_options_transfer_options, this->content_, has_current_extra_options_transfer_options);
    bool has_current_extra_options_transfer_options1(std::uint16_t bits) const {
        return has_current_extra_options_transfer_options() &&
               find_member(this->content_)->get_current_extra_options_transfer_options().has_options1(bits);
    }
    void add_current_extra_options_transfer_options1(std::uint16_t bits) {
        ensure_member(this->content_).ensure_current_extra_options_transfer_options().add_options1(bits);
    }
    void remove_current_extra_options_transfer_options1(std::uint16_t bits) {
        ensure_member(this->content_).ensure_current_extra_options_transfer_options().remove_options1(bits);
    }
};

}  // namespace _kiv::proto::msg
