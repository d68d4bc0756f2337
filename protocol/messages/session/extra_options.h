#pragma once

#include <optional>

#include "protocol/codec/operation/extra_options.h"
#include "protocol/messages/accessors.h"

namespace _kiv::proto::msg {

using ExtraOptionsBundle = body::KivpStructOperationExtraOptionsExtensionBundle;

/// The record of one type in the bundle's current body, as a holder for the accessor patterns.
template <class Record>
class CurrentOptions {
public:
    explicit CurrentOptions(std::optional<ExtraOptionsBundle>& bundle) noexcept : bundle_(bundle) {}

    /// Null unless the current body holds such a record.
    const Record* current() const;
    /// Throws `ZeltIllegalStateException` when the current body holds a record of another type.
    Record& ensure_current();
    /// Lists the current body if it holds such a record.
    void append();

private:
    std::optional<ExtraOptionsBundle>& bundle_;
};

/// The extra options of a request or a response: a run of bodies with one record each. Setters fill the current body,
/// which is sent only once it has been appended; `next_extra_options` makes a listed one current.
class ExtraOptionsMember {
public:
    using ChangeAttributesOptions = body::KivpStructChangeAttributesExtraOptions;
    using TransferOptions = body::KivpStructTransferExtraOptions;

    ExtraOptionsMember() = default;
    ExtraOptionsMember(const ExtraOptionsMember&) = delete;
    ExtraOptionsMember& operator=(const ExtraOptionsMember&) = delete;

    KIV_DO_IF_PRESENT(rewind_extra_options, extra_options_, rewind_bodies);
    KIV_GET(has_more_extra_options, extra_options_, has_more_bodies);
    KIV_DO_IF_PRESENT(next_extra_options, extra_options_, next_body);

    bool has_change_attributes_options() const { return change_attributes_.current() != nullptr; }
    void append_change_attributes_options() { change_attributes_.append(); }
    KIV_TEST(has_change_attributes_flags, change_attributes_, has_flags, std::uint8_t);
    KIV_SET(add_change_attributes_flags, change_attributes_, add_flags, std::uint8_t);
    KIV_SET(remove_change_attributes_flags, change_attributes_, remove_flags, std::uint8_t);
    KIV_TEST(has_change_attributes_flags2, change_attributes_, has_flags2, std::uint8_t);
    KIV_SET(add_change_attributes_flags2, change_attributes_, add_flags2, std::uint8_t);
    KIV_SET(remove_change_attributes_flags2, change_attributes_, remove_flags2, std::uint8_t);
    KIV_SET(set_change_attributes_path, change_attributes_, set_path, ByteView);
    KIV_GET(get_change_attributes_path, change_attributes_, get_path);
    KIV_GET(get_change_attributes_path_length, change_attributes_, get_path_length);
    KIV_SET(set_change_attributes_path2, change_attributes_, set_path2, ByteView);
    KIV_GET(get_change_attributes_path2, change_attributes_, get_path2);
    KIV_GET(get_change_attributes_path2_length, change_attributes_, get_path2_length);
    KIV_SET(set_change_attributes_attribute1, change_attributes_, set_attribute1, std::uint32_t);
    KIV_GET(get_change_attributes_attribute1, change_attributes_, get_attribute1);
    KIV_SET(set_change_attributes_attribute2, change_attributes_, set_attribute2, std::uint32_t);
    KIV_GET(get_change_attributes_attribute2, change_attributes_, get_attribute2);
    KIV_SET(set_change_attributes_attribute3, change_attributes_, set_attribute3, std::uint32_t);
    KIV_GET(get_change_attributes_attribute3, change_attributes_, get_attribute3);
    KIV_SET(set_change_attributes_attribute4, change_attributes_, set_attribute4, std::uint32_t);
    KIV_GET(get_change_attributes_attribute4, change_attributes_, get_attribute4);
    KIV_SET(set_change_attributes_attribute5, change_attributes_, set_attribute5, std::uint32_t);
    KIV_GET(get_change_attributes_attribute5, change_attributes_, get_attribute5);
    void set_change_attributes_extra(std::uint16_t length, std::uint32_t extra, std::uint32_t value,
                                     const ChangeAttributesOptions::ExtraBytes& value64) {
        change_attributes_.ensure_current().set_extra(length, extra, value, value64);
    }
    KIV_GET(get_change_attributes_extra_length, change_attributes_, get_extra_length);
    KIV_GET(get_change_attributes_extra, change_attributes_, get_extra);
    KIV_GET(get_change_attributes_extra_value, change_attributes_, get_extra_value);
    KIV_GET(get_change_attributes_extra_value64, change_attributes_, get_extra_bytes);

    bool has_transfer_options() const { return transfer_.current() != nullptr; }
    void append_transfer_options() { transfer_.append(); }
    KIV_TEST(has_transfer_presence1, transfer_, has_presence1, std::uint16_t);
    KIV_SET(add_transfer_presence1, transfer_, add_presence1, std::uint16_t);
    KIV_SET(remove_transfer_presence1, transfer_, remove_presence1, std::uint16_t);
    KIV_TEST(has_transfer_presence2, transfer_, has_presence2, std::uint16_t);
    KIV_SET(add_transfer_presence2, transfer_, add_presence2, std::uint16_t);
    KIV_SET(remove_transfer_presence2, transfer_, remove_presence2, std::uint16_t);
    KIV_TEST(has_transfer_presence3, transfer_, has_presence3, std::uint16_t);
    KIV_SET(add_transfer_presence3, transfer_, add_presence3, std::uint16_t);
    KIV_SET(remove_transfer_presence3, transfer_, remove_presence3, std::uint16_t);
    KIV_TEST(has_transfer_presence4, transfer_, has_presence4, std::uint16_t);
    KIV_SET(add_transfer_presence4, transfer_, add_presence4, std::uint16_t);
    KIV_SET(remove_transfer_presence4, transfer_, remove_presence4, std::uint16_t);
    KIV_TEST(has_transfer_presence5, transfer_, has_presence5, std::uint16_t);
    KIV_SET(add_transfer_presence5, transfer_, add_presence5, std::uint16_t);
    KIV_SET(remove_transfer_presence5, transfer_, remove_presence5, std::uint16_t);
    KIV_TEST(has_transfer_presence6, transfer_, has_presence6, std::uint16_t);
    KIV_SET(add_transfer_presence6, transfer_, add_presence6, std::uint16_t);
    KIV_SET(remove_transfer_presence6, transfer_, remove_presence6, std::uint16_t);
    KIV_TEST(has_transfer_presence7, transfer_, has_presence7, std::uint16_t);
    KIV_SET(add_transfer_presence7, transfer_, add_presence7, std::uint16_t);
    KIV_SET(remove_transfer_presence7, transfer_, remove_presence7, std::uint16_t);
    KIV_TEST(has_transfer_presence8, transfer_, has_presence8, std::uint16_t);
    KIV_SET(add_transfer_presence8, transfer_, add_presence8, std::uint16_t);
    KIV_SET(remove_transfer_presence8, transfer_, remove_presence8, std::uint16_t);
    KIV_TEST(has_transfer_presence9, transfer_, has_presence9, std::uint16_t);
    KIV_SET(add_transfer_presence9, transfer_, add_presence9, std::uint16_t);
    KIV_SET(remove_transfer_presence9, transfer_, remove_presence9, std::uint16_t);

    KIV_TEST(has_transfer_option3, transfer_, has_option3, std::uint32_t);
    KIV_SET(add_transfer_option3, transfer_, add_option3, std::uint32_t);
    KIV_SET(remove_transfer_option3, transfer_, remove_option3, std::uint32_t);
    KIV_TEST(has_transfer_option4, transfer_, has_option4, std::uint16_t);
    KIV_SET(add_transfer_option4, transfer_, add_option4, std::uint16_t);
    KIV_SET(remove_transfer_option4, transfer_, remove_option4, std::uint16_t);
    KIV_TEST(has_transfer_option8, transfer_, has_option8, std::uint16_t);
    KIV_SET(add_transfer_option8, transfer_, add_option8, std::uint16_t);
    KIV_SET(remove_transfer_option8, transfer_, remove_option8, std::uint16_t);
    KIV_TEST(has_transfer_option9, transfer_, has_option9, std::uint16_t);
    KIV_SET(add_transfer_option9, transfer_, add_option9, std::uint16_t);
    KIV_SET(remove_transfer_option9, transfer_, remove_option9, std::uint16_t);
    KIV_TEST(has_transfer_option10, transfer_, has_option10, std::uint16_t);
    KIV_SET(add_transfer_option10, transfer_, add_option10, std::uint16_t);
    KIV_SET(remove_transfer_option10, transfer_, remove_option10, std::uint16_t);
    KIV_TEST(has_transfer_option19, transfer_, has_option19, std::uint16_t);
    KIV_SET(add_transfer_option19, transfer_, add_option19, std::uint16_t);
    KIV_SET(remove_transfer_option19, transfer_, remove_option19, std::uint16_t);
    KIV_TEST(has_transfer_option20, transfer_, has_option20, std::uint16_t);
    KIV_SET(add_transfer_option20, transfer_, add_option20, std::uint16_t);
    KIV_SET(remove_transfer_option20, transfer_, remove_option20, std::uint16_t);
    KIV_TEST(has_transfer_option25, transfer_, has_option25, std::uint16_t);
    KIV_SET(add_transfer_option25, transfer_, add_option25, std::uint16_t);
    KIV_SET(remove_transfer_option25, transfer_, remove_option25, std::uint16_t);

    KIV_SET(set_transfer_option1, transfer_, set_option1, std::uint32_t);
    KIV_GET(get_transfer_option1, transfer_, get_option1);
    KIV_SET(set_transfer_option5, transfer_, set_option5, std::uint32_t);
    KIV_GET(get_transfer_option5, transfer_, get_option5);
    KIV_SET(set_transfer_option6, transfer_, set_option6, std::uint64_t);
    KIV_GET(get_transfer_option6, transfer_, get_option6);
    KIV_SET(set_transfer_option7, transfer_, set_option7, std::uint64_t);
    KIV_GET(get_transfer_option7, transfer_, get_option7);
    KIV_SET(set_transfer_option11, transfer_, set_option11, std::uint64_t);
    KIV_GET(get_transfer_option11, transfer_, get_option11);
    KIV_SET(set_transfer_option12, transfer_, set_option12, std::uint32_t);
    KIV_GET(get_transfer_option12, transfer_, get_option12);
    KIV_SET(set_transfer_option13, transfer_, set_option13, std::uint32_t);
    KIV_GET(get_transfer_option13, transfer_, get_option13);
    KIV_SET(set_transfer_option21, transfer_, set_option21, std::uint64_t);
    KIV_GET(get_transfer_option21, transfer_, get_option21);
    KIV_SET(set_transfer_option22, transfer_, set_option22, std::uint16_t);
    KIV_GET(get_transfer_option22, transfer_, get_option22);
    KIV_SET(set_transfer_option23, transfer_, set_option23, std::uint16_t);
    KIV_GET(get_transfer_option23, transfer_, get_option23);
    KIV_SET(set_transfer_option24, transfer_, set_option24, std::uint64_t);
    KIV_GET(get_transfer_option24, transfer_, get_option24);
    KIV_SET(set_transfer_option26, transfer_, set_option26, std::uint32_t);
    KIV_GET(get_transfer_option26, transfer_, get_option26);
    KIV_SET(set_transfer_option27, transfer_, set_option27, std::uint32_t);
    KIV_GET(get_transfer_option27, transfer_, get_option27);
    KIV_SET(set_transfer_option28, transfer_, set_option28, std::uint32_t);
    KIV_GET(get_transfer_option28, transfer_, get_option28);
    KIV_SET(set_transfer_option29, transfer_, set_option29, std::uint32_t);
    KIV_GET(get_transfer_option29, transfer_, get_option29);
    KIV_SET(set_transfer_option30, transfer_, set_option30, std::uint32_t);
    KIV_GET(get_transfer_option30, transfer_, get_option30);
    KIV_SET(set_transfer_option31, transfer_, set_option31, std::uint32_t);
    KIV_GET(get_transfer_option31, transfer_, get_option31);

    KIV_SET(set_transfer_als_partial_directory, transfer_, set_als_partial_directory, ByteView);
    KIV_GET(get_transfer_als_partial_directory, transfer_, get_als_partial_directory);
    KIV_GET(get_transfer_als_partial_directory_length, transfer_, get_als_partial_directory_length);
    KIV_SET(set_transfer_als_temporary_directory, transfer_, set_als_temporary_directory, ByteView);
    KIV_GET(get_transfer_als_temporary_directory, transfer_, get_als_temporary_directory);
    KIV_GET(get_transfer_als_temporary_directory_length, transfer_, get_als_temporary_directory_length);
    KIV_SET(set_transfer_directory, transfer_, set_directory, ByteView);
    KIV_GET(get_transfer_directory, transfer_, get_directory);
    KIV_GET(get_transfer_directory_length, transfer_, get_directory_length);
    KIV_SET(set_transfer_filter2, transfer_, set_filter2, ByteView);
    KIV_GET(get_transfer_filter2, transfer_, get_filter2);
    KIV_GET(get_transfer_filter2_length, transfer_, get_filter2_length);
    KIV_SET(set_transfer_filter3, transfer_, set_filter3, ByteView);
    KIV_GET(get_transfer_filter3, transfer_, get_filter3);
    KIV_GET(get_transfer_filter3_length, transfer_, get_filter3_length);
    KIV_SET(set_transfer_option18, transfer_, set_option18, ByteView);
    KIV_GET(get_transfer_option18, transfer_, get_option18);
    KIV_GET(get_transfer_option18_length, transfer_, get_option18_length);
    KIV_SET(set_transfer_path2, transfer_, set_path2, ByteView);
    KIV_GET(get_transfer_path2, transfer_, get_path2);
    KIV_GET(get_transfer_path2_length, transfer_, get_path2_length);
    KIV_SET(set_transfer_path3, transfer_, set_path3, ByteView);
    KIV_GET(get_transfer_path3, transfer_, get_path3);
    KIV_GET(get_transfer_path3_length, transfer_, get_path3_length);
    KIV_SET(set_transfer_prefix, transfer_, set_prefix, ByteView);
    KIV_GET(get_transfer_prefix, transfer_, get_prefix);
    KIV_GET(get_transfer_prefix_length, transfer_, get_prefix_length);
    KIV_SET(set_transfer_suffix1, transfer_, set_suffix1, ByteView);
    KIV_GET(get_transfer_suffix1, transfer_, get_suffix1);
    KIV_GET(get_transfer_suffix1_length, transfer_, get_suffix1_length);
    KIV_SET(set_transfer_suffix2, transfer_, set_suffix2, ByteView);
    KIV_GET(get_transfer_suffix2, transfer_, get_suffix2);
    KIV_GET(get_transfer_suffix2_length, transfer_, get_suffix2_length);
    KIV_SET(set_transfer_suffix3, transfer_, set_suffix3, ByteView);
    KIV_GET(get_transfer_suffix3, transfer_, get_suffix3);
    KIV_GET(get_transfer_suffix3_length, transfer_, get_suffix3_length);

    void set_transfer_path1(std::uint16_t switches, ByteView path) {
        transfer_.ensure_current().set_path1(switches, path);
    }
    KIV_GET(get_transfer_path1_flags, transfer_, get_path1_flags);
    KIV_GET(get_transfer_path1, transfer_, get_path1);
    KIV_GET(get_transfer_path1_length, transfer_, get_path1_length);

    void set_transfer_filter1(std::uint8_t type, std::uint32_t value, ByteView filter) {
        transfer_.ensure_current().set_filter1(type, value, filter);
    }
    KIV_GET(get_transfer_filter1_type, transfer_, get_filter1_type);
    KIV_GET(get_transfer_filter1_value, transfer_, get_filter1_value);
    KIV_GET(get_transfer_filter1, transfer_, get_filter1);
    KIV_GET(get_transfer_filter1_length, transfer_, get_filter1_length);

    void set_transfer_option14_group(std::uint16_t option14, std::uint32_t option15, std::uint32_t option16,
                                     const TransferOptions::Option17& option17) {
        transfer_.ensure_current().set_option14(option14, option15, option16, option17);
    }
    KIV_GET(get_transfer_option14, transfer_, get_option14);
    KIV_GET(get_transfer_option15, transfer_, get_option15);
    KIV_GET(get_transfer_option16, transfer_, get_option16);
    KIV_GET(get_transfer_option17, transfer_, get_option17);

    void set_transfer_data1(std::uint16_t type, ByteView data, ByteView extra) {
        transfer_.ensure_current().set_data1(type, data, extra);
    }
    KIV_GET(get_transfer_data1_type, transfer_, get_data1_type);
    KIV_GET(get_transfer_data1, transfer_, get_data1);
    KIV_GET(get_transfer_data1_length, transfer_, get_data1_length);
    KIV_GET(get_transfer_data1_extra, transfer_, get_data1_extra);
    KIV_GET(get_transfer_data1_extra_length, transfer_, get_data1_extra_length);

    void set_transfer_data2(std::uint16_t type, ByteView data, ByteView extra) {
        transfer_.ensure_current().set_data2(type, data, extra);
    }
    KIV_GET(get_transfer_data2_type, transfer_, get_data2_type);
    KIV_GET(get_transfer_data2, transfer_, get_data2);
    KIV_GET(get_transfer_data2_length, transfer_, get_data2_length);
    KIV_GET(get_transfer_data2_extra, transfer_, get_data2_extra);
    KIV_GET(get_transfer_data2_extra_length, transfer_, get_data2_extra_length);

protected:
    std::optional<ExtraOptionsBundle> extra_options_;

private:
    CurrentOptions<ChangeAttributesOptions> change_attributes_{extra_options_};
    CurrentOptions<TransferOptions> transfer_{extra_options_};
};

}  // namespace _kiv::proto::msg
