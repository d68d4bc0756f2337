#pragma once

// Bodies that several bundles and messages hold, each as a mix-in with its accessors. Changing a member creates it;
// an absent one answers 0, false or an empty view.

#include <optional>

#include "protocol/codec/file/file_fin.h"
#include "protocol/codec/file/file_stat.h"
#include "protocol/codec/file/markers.h"
#include "protocol/codec/operation/control.h"

namespace _kiv::proto::msg::_struct::body {

class FileIndicatorMember {
public:
    KIV_SET(set_file_indicator_file_index, file_indicator_, set_file_index, std::uint32_t);
    KIV_GET(get_file_indicator_file_index, file_indicator_, get_file_index);

protected:
    KivpStructFileIndicatorExtensionBody file_indicator_;
};

class SourceIndicatorMember {
public:
    KIV_MEMBER(has_source_indicator, remove_source_indicator, source_indicator_);
    KIV_SET(set_source_indicator_source_index, source_indicator_, set_source_index, std::uint32_t);
    KIV_GET(get_source_indicator_source_index, source_indicator_, get_source_index);

protected:
    std::optional<KivpStructSourceIndicatorExtensionBody> source_indicator_;
};

class AbortMember {
public:
    KIV_MEMBER(has_abort, remove_abort, abort_);
    KIV_SET(set_abort_reason, abort_, set_reason, Reason);
    KIV_GET(get_abort_reason, abort_, get_reason);

protected:
    std::optional<KivpStructAbortExtensionBody> abort_;
};

class ErrorMember {
public:
    KIV_MEMBER(has_error, remove_error, error_);
    KIV_SET(set_error_error_code, error_, set_error_code, Reason);
    KIV_GET(get_error_error_code, error_, get_error_code);

protected:
    std::optional<KivpStructErrorExtensionBody> error_;
};

class FileStatMember {
public:
    KIV_MEMBER(has_file_stat, remove_file_stat, file_stat_);
    KIV_TEST(has_file_stat_presence, file_stat_, has_presence, std::uint8_t);
    KIV_SET(add_file_stat_presence, file_stat_, add_presence, std::uint8_t);
    KIV_SET(remove_file_stat_presence, file_stat_, remove_presence, std::uint8_t);
    KIV_SET_TYPED(set_file_stat_specifier, file_stat_, set_specifier);
    KIV_GET(get_file_stat_specifier_type, file_stat_, get_specifier_type);
    KIV_GET(get_file_stat_specifier, file_stat_, get_specifier);
    KIV_GET(get_file_stat_specifier_length, file_stat_, get_specifier_length);
    KIV_SET_TYPED(set_file_stat_destination, file_stat_, set_destination);
    KIV_GET(get_file_stat_destination_type, file_stat_, get_destination_type);
    KIV_GET(get_file_stat_destination, file_stat_, get_destination);
    KIV_GET(get_file_stat_destination_length, file_stat_, get_destination_length);
    KIV_SET_TYPED(set_file_stat_file_attribute, file_stat_, set_file_attribute);
    KIV_GET(get_file_stat_file_attribute_type, file_stat_, get_file_attribute_type);
    KIV_GET(get_file_stat_file_attribute, file_stat_, get_file_attribute);
    KIV_GET(get_file_stat_file_attribute_length, file_stat_, get_file_attribute_length);
    KIV_SET_TYPED(set_file_stat_analysis, file_stat_, set_analysis);
    KIV_GET(get_file_stat_analysis_type, file_stat_, get_analysis_type);
    KIV_GET(get_file_stat_analysis, file_stat_, get_analysis);
    KIV_GET(get_file_stat_analysis_length, file_stat_, get_analysis_length);
    KIV_SET(set_file_stat_reserved, file_stat_, set_reserved, std::uint16_t);
    KIV_GET(get_file_stat_reserved, file_stat_, get_reserved);

protected:
    Boxed<KivpStructFileStatExtensionBody> file_stat_;
};

}  // namespace _kiv::proto::msg::_struct::body
