#pragma once

#include <cstdint>
#include <string>

#include "kiv/codes.h"
#include "kiv/log_rolling_configuration.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::_prop {

/// What the local side records of a run, and what it says of itself. A command that is given a record context takes the
/// paths and the switches of the logs from that.
class RecordValues {
public:
    /// Without a path given, the results go to ".kiv.out" in the working directory.
    void set_result_file_path(bool given, std::string path) {
        result_file_given_ = given;
        result_file_path_ = std::move(path);
    }
    KIV_READING(bool, has_result_file_path, result_file_given_);
    KIV_READING(std::string, get_result_file_path, result_file_path_);

    /// Sent to the server unless it is empty.
    KIV_VALUE(std::string, get_application_attribute, set_application_attribute, application_attribute_);
    KIV_VALUE(std::string, get_statistics_log_path, set_statistics_log_path, statistics_log_path_);

    KIV_VALUE(bool, is_application_statistics_log, set_application_statistics_log, application_log_);
    KIV_VALUE(KivLogRollingConfiguration, get_application_statistics_log_rolling,
              set_application_statistics_log_rolling, application_log_rolling_);
    KIV_VALUE(bool, is_application_statistics_log_security_ex, set_application_statistics_log_security_ex,
              application_log_security_ex_, true);

    KIV_VALUE(bool, is_transport_statistics_log, set_transport_statistics_log, transport_log_);
    KIV_VALUE(std::int32_t, get_transport_statistics_log_option, set_transport_statistics_log_option,
              transport_log_option_);
    KIV_VALUE(KivLogRollingConfiguration, get_transport_statistics_log_rolling, set_transport_statistics_log_rolling,
              transport_log_rolling_);
};

/// Adds what a command offers and a terminal does not. A remove reads none of these.
class HostValues : public RecordValues {
public:
    void set_host_values(std::int32_t a, std::int32_t b, std::int32_t c) noexcept {
        host_value_a_ = a;
        host_value_b_ = b;
        host_value_c_ = c;
    }
    KIV_READING(std::int32_t, get_host_value_a, host_value_a_, 1);
    KIV_READING(std::int32_t, get_host_value_b, host_value_b_, 1);
    KIV_READING(std::int32_t, get_host_value_c, host_value_c_, 1);

    KIV_VALUE(std::string, get_host_text, set_host_text, host_text_);
    KIV_VALUE(std::int64_t, get_host_size, set_host_size, host_size_, 128 << 20);
    KIV_VALUE(std::int32_t, get_host_count, set_host_count, host_count_, 16);
    KIV_VALUE(std::int64_t, get_host_limit_a, set_host_limit_a, host_limit_a_, kNoLimit);
    KIV_VALUE(std::int64_t, get_host_limit_b, set_host_limit_b, host_limit_b_, kNoLimit);
};

/// The settings of the local side as a value of their own.
class KivHostProperties final : public HostValues {
public:
    KivHostProperties& copy_values(const KivHostProperties& other) { return *this = other; }

    /// Keeps both rotations, the transport log's option, the result file's path and the host text.
    void restore_defaults();
    /// Zeroes the numbers and switches. Texts and rotations stay.
    void clear_values() noexcept;
};

}  // namespace kiv::_prop

#include "kiv/detail/field_macros_end.h"
