#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "product/services/protocol_version.h"
#include "product/services/statistics_recorder.h"
#include "protocol/base/reason.h"

namespace _kiv::node {

/// What is recorded of one operation, in the order of the file's columns. The times are local.
struct KivnApplicationStatistics {
    /// Bits of payload per second; 0 when no time has elapsed.
    float get_average_throughput() const noexcept;

    std::tm start_time = {};
    std::tm end_time = {};
    std::chrono::microseconds elapsed = {};
    proto::Reason exit_reason = reason::kNone;
    std::string remote_host = {};
    std::string user = {};
    std::string application = {};
    /// None for a run that never got a session.
    std::optional<proto::version::Version> protocol_version = {};
    std::uint64_t total_bytes = 0;
    std::uint64_t payload_bytes = 0;
    std::uint64_t files = 0;
    std::uint64_t directories = 0;
    std::string encoding = {};
    std::string security = {};
    std::string compression = {};
    std::string proto = {};
    std::string local = {};
    std::string foreign = {};
    pid_t process_id = 0;
};

/// Gets the record in place of the file, on the thread that closes the end point.
class KivnApplicationStatisticsListener : public util::KivuStatisticsListener {
public:
    virtual void on_app_stat(const KivnApplicationStatistics& record) = 0;
};

/// Hands the record to the parameters' listener, or else appends it to their file, which other processes may be writing
/// too. A failure is logged and costs only the record.
void record_app_stat(const util::KivuStatisticsRecorderDefaultParameters& parameters,
                     const KivnApplicationStatistics& record) noexcept;

/// "2024/03/05 07:08:09", as records and callback scripts get their times.
std::string format_record_time(const std::tm& time);

}  // namespace _kiv::node
