#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kiv/prop/operation_properties.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::_prop {

/// The settings of a transfer. This library has no provider for one, so they are only held; those whose meaning is
/// wholly a provider's are known by number.
class TransferValues {
    static constexpr char kSource[] = "kiv::_prop::KivTransferProperties";

public:
    TransferValues() noexcept;

    static bool is_valid_first_mode(std::int32_t mode) noexcept { return mode >= 1 && mode <= 5; }
    static bool is_valid_second_mode(std::int32_t mode) noexcept { return mode >= 11 && mode <= 15; }
    static bool is_valid_third_mode(std::int32_t mode) noexcept { return mode == 21 || mode == 22; }

    void set_source_host(std::string host, std::uint16_t port);
    void set_destination_host(std::string host, std::uint16_t port);
    void set_resume(bool resume, std::string path);
    /// Switching it on switches on the primary option too.
    void set_dependent_option(bool on) noexcept;

    void add_filter(std::string path) { filters_.push_back(std::move(path)); }
    std::uint32_t get_filter_count() const noexcept { return count_of(filters_); }
    void rewind_filters() noexcept { next_filter_ = 0; }
    bool has_next_filter() const noexcept { return next_filter_ < filters_.size(); }
    /// Throws `ZeltIllegalStateException` at the end.
    std::string next_filter();

    KIV_READING(std::string, get_source_host, source_host_);
    KIV_READING(std::uint16_t, get_source_port, source_port_);
    KIV_READING(std::string, get_destination_host, destination_host_);
    KIV_READING(std::uint16_t, get_destination_port, destination_port_);
    KIV_PATHS(add_source, get_source_count, get_source_at, sources_);
    KIV_READING(bool, is_resume, resume_);
    KIV_READING(std::string, get_resume_path, resume_path_);

    KIV_CODE(get_first_mode, set_first_mode, is_valid_first_mode, first_mode_, 1);
    KIV_CODE(get_second_mode, set_second_mode, is_valid_second_mode, second_mode_, 12);
    KIV_CODE(get_third_mode, set_third_mode, is_valid_third_mode, third_mode_, 21);

    KIV_VALUE(bool, is_option_a, set_option_a, option_a_);
    KIV_VALUE(bool, is_option_b, set_option_b, option_b_);
    KIV_VALUE(bool, is_option_c, set_option_c, option_c_);
    KIV_VALUE(bool, is_option_d, set_option_d, option_d_, true);
    KIV_VALUE(bool, is_option_e, set_option_e, option_e_, true);
    KIV_VALUE(bool, is_option_f, set_option_f, option_f_);
    KIV_VALUE(bool, is_primary_option, set_primary_option, primary_option_);
    KIV_READING(bool, is_dependent_option, dependent_option_);

    /// Numbers 45 and 51 are on by default.
    KIV_NUMBERED(bool, 100, is_switch, set_switch, switches_);
    KIV_NUMBERED(std::string, 17, get_text, set_text, texts_);
    KIV_NUMBERED(std::int32_t, 8, get_number, set_number, numbers_, 0, 0, 0, 0, 0, 0, 0, kNoLimit);
    KIV_NUMBERED(std::int64_t, 3, get_limit, set_limit, limits_, kNoLimit, kNoLimit, kNoLimit);

protected:
    std::vector<std::string> filters_;
    std::size_t next_filter_ = 0;
};

class KivTransferProperties final : public PropertiesType<"kiv::_prop::KivTransferProperties", KivTransferProperties,
                                                          KivOperationProperties, TransferValues> {
public:
    /// Gives the transfer's own values their defaults, except texts 2, 5 to 7 and 10 to 12.
    void restore_transfer_defaults();
};

}  // namespace kiv::_prop

#include "kiv/detail/field_macros_end.h"
