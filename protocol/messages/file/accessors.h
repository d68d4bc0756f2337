#pragma once

// Accessors that several families of file messages share. Like those of each family, they are stacked on a base whose
// `content_` is either the bodies of a single message or the entries of a multiple one.

#include "protocol/messages/accessors.h"

namespace _kiv::proto::msg {

template <class Base>
class WithFileStat : public Base {
public:
    using Base::Base;

    KIV_GET(has_file_stat, this->content_, has_file_stat);
    KIV_DO_IF_PRESENT(remove_file_stat, this->content_, remove_file_stat);
    KIV_TEST(has_file_stat_presence, this->content_, has_file_stat_presence, std::uint8_t);
    KIV_SET(add_file_stat_presence, this->content_, add_file_stat_presence, std::uint8_t);
    KIV_SET(remove_file_stat_presence, this->content_, remove_file_stat_presence, std::uint8_t);
    KIV_SET_TYPED(set_file_stat_specifier, this->content_, set_file_stat_specifier);
    KIV_GET(get_file_stat_specifier_type, this->content_, get_file_stat_specifier_type);
    KIV_GET(get_file_stat_specifier, this->content_, get_file_stat_specifier);
    KIV_GET(get_file_stat_specifier_length, this->content_, get_file_stat_specifier_length);
    KIV_SET_TYPED(set_file_stat_destination, this->content_, set_file_stat_destination);
    KIV_GET(get_file_stat_destination_type, this->content_, get_file_stat_destination_type);
    KIV_GET(get_file_stat_destination, this->content_, get_file_stat_destination);
    KIV_GET(get_file_stat_destination_length, this->content_, get_file_stat_destination_length);
    KIV_SET_TYPED(set_file_stat_file_attribute, this->content_, set_file_stat_file_attribute);
    KIV_GET(get_file_stat_file_attribute_type, this->content_, get_file_stat_file_attribute_type);
    KIV_GET(get_file_stat_file_attribute, this->content_, get_file_stat_file_attribute);
    KIV_GET(get_file_stat_file_attribute_length, this->content_, get_file_stat_file_attribute_length);
    KIV_SET_TYPED(set_file_stat_analysis, this->content_, set_file_stat_analysis);
    KIV_GET(get_file_stat_analysis_type, this->content_, get_file_stat_analysis_type);
    KIV_GET(get_file_stat_analysis, this->content_, get_file_stat_analysis);
    KIV_GET(get_file_stat_analysis_length, this->content_, get_file_stat_analysis_length);
    KIV_SET(set_file_stat_reserved, this->content_, set_file_stat_reserved, std::uint16_t);
    KIV_GET(get_file_stat_reserved, this->content_, get_file_stat_reserved);
};

template <class Base>
class WithError : public Base {
public:
    using Base::Base;

    KIV_GET(has_error, this->content_, has_error);
    KIV_DO_IF_PRESENT(remove_error, this->content_, remove_error);
    KIV_SET(set_error_code, this->content_, set_error_error_code, Reason);
    KIV_GET(get_error_code, this->content_, get_error_error_code);
};

}  // namespace _kiv::proto::msg
