#pragma once

#include <cstdint>
#include <string>

namespace kiv {

/// Where a run keeps its records.
struct KivRecordSettings {
    /// Several runs share `directory`, each with files named after an ID of its own.
    bool multi_run = false;
    std::string directory = {};
    /// "FULL", "THRU", or the letters of what is recorded: "A" application statistics, "T" transport statistics, "R"
    /// the running record. Unless it is empty or "THRU", it overrides the switches below.
    std::string output_switch = {};

    std::string statistics_log_path = {};  ///< Used without `multi_run`.
    bool application_statistics = false;
    bool transport_statistics = false;
    std::int32_t transport_statistics_log_option = 0;

    /// The running record goes to `output_path`, if anywhere, and not to its default file.
    bool running_record_off = false;
    std::string output_path = {};
};

/// The names and switches of one run's logs, statistics and running record. It comes from
/// `KivLibrary::new_record_context`, and outlives the command that it is given to.
class KivRecordContext {
public:
    virtual ~KivRecordContext() = default;

    /// Multi-running is on.
    virtual bool is_enabled() const = 0;
    virtual const std::string& get_id() const = 0;
    virtual const std::string& get_switch() const = 0;
    /// The record directory with multi-running; the statistics log path without.
    virtual const std::string& get_directory() const = 0;
    virtual bool is_application_statistics_on() const = 0;
    virtual bool is_transport_statistics_on() const = 0;
    virtual std::int32_t get_transport_statistics_log_option() const = 0;
    virtual bool is_running_record_off() const = 0;
    virtual const std::string& get_output_path() const = 0;
};

}  // namespace kiv
