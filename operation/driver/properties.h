#pragma once

#include "operation/driver/settings.h"

namespace _kiv::driver {

namespace _session {
class KivdSessionDriver;
}

/// A driver's settings, brought into line with what its session has negotiated. Set up once, before any runner starts,
/// and only read afterwards.
class KivdProperties {
public:
    virtual ~KivdProperties() = default;

    /// Afterwards no block size exceeds the session's buffer, and no initial size its maximum.
    void setup(_session::KivdSessionDriver& session, const DriverSettings& settings);
    void update_als(PartialFileSettings settings);

    std::uint64_t get_init_header_block_size() const noexcept { return settings_.block_sizes.init_header; }
    std::uint64_t get_init_content_block_size() const noexcept { return settings_.block_sizes.init_content; }
    std::uint64_t get_max_header_block_size() const noexcept { return settings_.block_sizes.max_header; }
    std::uint64_t get_max_content_block_size() const noexcept { return settings_.block_sizes.max_content; }
    std::uint32_t get_max_num_files() const noexcept { return settings_.max_num_files; }
    const FileLocking& get_file_locking() const noexcept { return settings_.file_locking; }
    const PartialFileSettings& get_als() const noexcept { return settings_.partial_files; }

    /// Whether the user can be asked on this side.
    bool get_avail_interaction() const noexcept { return avail_interaction_; }
    bool has_message_filters() const noexcept { return message_filters_; }
    bool get_responder_setting() const noexcept { return responder_setting_; }

    zelt_output_target* get_outlog_handler() const noexcept { return settings_.outlog_handler; }
    // Null unless the session has a callback script.
    zelt_output_target* get_param_output_handler() const noexcept { return param_output_; }
    zelt_output_target* get_result_output_handler() const noexcept { return result_output_; }

private:
    DriverSettings settings_;
    bool avail_interaction_ = false;
    bool message_filters_ = false;
    bool responder_setting_ = false;
    zelt_output_target* param_output_ = nullptr;
    zelt_output_target* result_output_ = nullptr;
};

}  // namespace _kiv::driver
