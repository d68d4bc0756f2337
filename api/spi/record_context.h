#pragma once

#include <memory>
#include <string>

#include "kiv/record_context.h"
#include "runtime/core/std/log_files/output.h"

namespace kiv::_spi {

inline constexpr char kDefaultResultFile[] = ".kiv.out";

/// The one kind of record context. Only its record handle changes, once and before the threads that write to it start.
class KivRecordContextImpl final : public KivRecordContext {
public:
    /// Takes the settings as they are; `create` is what applies the switch.
    KivRecordContextImpl(KivRecordSettings settings, std::string id)
        : settings_(std::move(settings)), id_(std::move(id)) {}

    /// With multi-running this reserves an ID by a lock file, which stays after the run.
    static std::unique_ptr<KivRecordContextImpl> create(KivRecordSettings settings);
    /// Without multi-running, whatever the settings say.
    static std::unique_ptr<KivRecordContextImpl> create_default(KivRecordSettings settings);

    bool is_enabled() const override { return settings_.multi_run; }
    const std::string& get_id() const override { return id_; }
    const std::string& get_switch() const override { return settings_.output_switch; }
    const std::string& get_directory() const override {
        return is_enabled() ? settings_.directory : settings_.statistics_log_path;
    }
    bool is_application_statistics_on() const override { return settings_.application_statistics; }
    bool is_transport_statistics_on() const override { return settings_.transport_statistics; }
    std::int32_t get_transport_statistics_log_option() const override {
        return settings_.transport_statistics_log_option;
    }
    bool is_running_record_off() const override { return settings_.running_record_off; }
    const std::string& get_output_path() const override { return settings_.output_path; }

    /// The default file of the running record, whose directory is made when it is missing. Empty when that is off.
    std::string record_output_path() const;
    /// Opens what the run's result lines go to: a record of its own, or the result file that commands which name it
    /// share, emptied when it was not open yet. Without either, the lines go to standard output.
    void open_running_record();

    /// Opens a record of the run's own, for appending.
    void open_record(const std::string& path);
    /// Null, which stands for the process's result file, until the record is opened.
    zelt_log_handler* get_record_handle() const noexcept { return record_.get(); }

private:
    KivRecordSettings settings_;
    std::string id_;
    std::shared_ptr<zelt_log_handler> record_;
};

}  // namespace kiv::_spi
