#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "product/services/ipc/shared_data.h"
#include "runtime/core/std/log_files/log_file.h"

namespace _kiv::util {

/// Base of the listener interfaces of the higher layers, so that the parameters can carry them. The recorder that
/// reads a slot casts it to its own interface with `dynamic_cast`.
class KivuStatisticsListener {
public:
    virtual ~KivuStatisticsListener() = default;
};

/// The application's statistics listeners, none of them owned. Null asks for the default one, which writes a file.
class KivuStatisticsRecorderParameters : public ipc::KivInterProcessSharedData {
public:
    virtual std::unique_ptr<KivuStatisticsRecorderParameters> clone() const = 0;

    /// The listener for application statistics.
    KivuStatisticsListener* get_param_a() const noexcept { return application_; }
    KivuStatisticsListener* get_ws_value() const noexcept { return ws_; }
    KivuStatisticsListener* get_xarn_value() const noexcept { return xarn_; }
    KivuStatisticsListener* get_tcp_value() const noexcept { return tcp_; }

    void set_param_a(KivuStatisticsListener* listener) noexcept { application_ = listener; }
    void set_ws_value(KivuStatisticsListener* listener) noexcept { ws_ = listener; }
    void set_xarn_value(KivuStatisticsListener* listener) noexcept { xarn_ = listener; }
    void set_tcp_value(KivuStatisticsListener* listener) noexcept { tcp_ = listener; }

private:
    KivuStatisticsListener* application_ = nullptr;
    KivuStatisticsListener* ws_ = nullptr;
    KivuStatisticsListener* xarn_ = nullptr;
    KivuStatisticsListener* tcp_ = nullptr;
};

/// Samples transport statistics at a fixed interval, on the thread of whoever polls `record`.
class KivuStatisticsRecorder {
public:
    struct Result {
        bool recording = false;
        bool sampled = false;
        std::chrono::microseconds time_left{};  ///< Until it is worth asking again, also when not recording.
    };

    virtual ~KivuStatisticsRecorder() = default;

    /// Takes the first sample. No reference to `parameters` is kept.
    virtual void start_recording(std::chrono::seconds interval, const KivuStatisticsRecorderParameters& parameters) = 0;
    virtual std::chrono::seconds get_interval() const = 0;
    /// Takes a sample when one is due or forced.
    virtual Result record(bool force) = 0;
};

struct StatisticsLogSettings {
    /// Rolling by size wins over rolling by date. Nothing for settings that cannot be used.
    std::optional<zelt_rotation_params> get_rotation() const;

    bool enabled = false;
    bool rolling_by_size = false;
    bool rolling_by_date = false;
    std::uint64_t rolling_size = 0;
    std::int32_t backups = 0;
    std::string date_pattern = {};
};

struct StatisticsNaming {
    bool per_user = true;  ///< A service that keeps statistics by user adds the effective ids.
    bool no_suffix = false;
};

/// Where the default listeners write their files, and how those roll.
class KivuStatisticsRecorderDefaultParameters
    : public ipc::RefusesTransfer<"_kiv::util::KivuStatisticsRecorderDefaultParameters",
                                  KivuStatisticsRecorderParameters> {
public:
    KivuStatisticsRecorderDefaultParameters() = default;
    /// `location` is a prefix of the files' paths or, in a multi-run, their directory. Empty: the working directory.
    explicit KivuStatisticsRecorderDefaultParameters(std::string location, std::string suffix = {})
        : location_(std::move(location)), suffix_(std::move(suffix)) {}
    KivuStatisticsRecorderDefaultParameters(std::string location, bool multi_run, std::string multi_run_id)
        : multi_run_(multi_run), multi_run_id_(std::move(multi_run_id)), location_(std::move(location)) {}

    std::unique_ptr<KivuStatisticsRecorderParameters> clone() const override {
        return std::make_unique<KivuStatisticsRecorderDefaultParameters>(*this);
    }

    /// The file for a kind such as "transport.tcp". Creates the directory of a configured location, or throws.
    std::string get_statistics_path(std::string_view kind, StatisticsNaming naming = {}) const;

    /// Copies the settings of both logs from a node's properties.
    template <class Properties>
    void set_rolling_from(const Properties& properties) {
        set_app_stat_log(properties.get_app_stat_log());
        set_transport_stat_log(properties.get_transport_stat_log());
    }

    bool is_multi_run() const noexcept { return multi_run_; }
    const std::string& get_multi_run_id() const noexcept { return multi_run_id_; }
    const std::string& get_location() const noexcept { return location_; }
    const std::string& get_suffix() const noexcept { return suffix_; }

    void set_app_stat_log(StatisticsLogSettings settings) { app_log_ = std::move(settings); }
    const StatisticsLogSettings& get_app_stat_log() const noexcept { return app_log_; }
    bool is_app_stat_log_enabled() const noexcept { return app_log_.enabled; }
    bool is_app_stat_log_rolling_by_size() const noexcept { return app_log_.rolling_by_size; }
    bool is_app_stat_log_rolling_by_date() const noexcept { return app_log_.rolling_by_date; }
    std::uint64_t get_app_stat_log_rolling_size() const noexcept { return app_log_.rolling_size; }
    std::int32_t get_app_stat_log_backups() const noexcept { return app_log_.backups; }
    const std::string& get_app_stat_log_date_pattern() const noexcept { return app_log_.date_pattern; }

    void set_transport_stat_log(StatisticsLogSettings settings) { transport_log_ = std::move(settings); }
    const StatisticsLogSettings& get_transport_stat_log() const noexcept { return transport_log_; }
    bool is_transport_stat_log_enabled() const noexcept { return transport_log_.enabled; }
    bool is_transport_stat_log_rolling_by_size() const noexcept { return transport_log_.rolling_by_size; }
    bool is_transport_stat_log_rolling_by_date() const noexcept { return transport_log_.rolling_by_date; }
    std::uint64_t get_transport_stat_log_rolling_size() const noexcept { return transport_log_.rolling_size; }
    std::int32_t get_transport_stat_log_backups() const noexcept { return transport_log_.backups; }
    const std::string& get_transport_stat_log_date_pattern() const noexcept { return transport_log_.date_pattern; }
    /// How many rows are held back to be written together.
    std::uint32_t get_transport_stat_flush_count() const noexcept { return flush_count_; }
    void set_transport_stat_flush_count(std::uint32_t count) noexcept { flush_count_ = count; }

    /// For a log of the application's own; nothing in the framework writes it.
    void set_extra_log(StatisticsLogSettings settings) { extra_log_ = std::move(settings); }
    const StatisticsLogSettings& get_extra_log() const noexcept { return extra_log_; }

    /// The session channel that owns the recorder; 0 for none.
    std::uint16_t get_channel_number() const noexcept { return channel_number_; }
    void set_channel_number(std::uint16_t number) noexcept { channel_number_ = number; }

private:
    std::string name_ending(std::string_view kind, StatisticsNaming naming) const;

    bool multi_run_ = false;
    std::string multi_run_id_;
    std::string location_;
    std::string suffix_;
    StatisticsLogSettings app_log_;
    StatisticsLogSettings transport_log_;
    StatisticsLogSettings extra_log_;
    std::uint32_t flush_count_ = 0;
    std::uint16_t channel_number_ = 0;
};

}  // namespace _kiv::util
