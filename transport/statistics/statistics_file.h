#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/std/log_files/output.h"
#include "transport/statistics/counters.h"
#include "transport/statistics/listener.h"

namespace _kiv::transport {

/// What sets the statistics file of one transport apart.
struct StatisticsFileFormat {
    const char* source;
    const char* transport;     ///< Its name in log lines.
    const char* path_failure;  ///< How the log line begins when there can be no such file.
    const char* handler_name;  ///< The file name's ending.
    const char* header;
};

/// One connection's section of a CSV statistics file.
class StatisticsFile {
public:
    /// False when the settings rule the file out. One that only cannot be opened is logged, and takes rows in silence.
    bool open(const StatisticsFileFormat& format, const util::KivuStatisticsRecorderDefaultParameters& parameters,
              const std::string& description);
    void close() noexcept { handler_.reset(); }

    const std::string& path() const noexcept { return path_; }

    /// `link_columns` stand between the byte counts and the throughputs.
    void write_row(const SampleTime& time, const TransportCounters& sample, const std::string& link_columns) const;

private:
    /// The lines that begin the section, and every file that it goes on in.
    void write_head() const;
    /// Says once that a line did not reach the file, which a sample a second would say again and again.
    void note_lost_line() const;

    std::unique_ptr<zelt_log_handler> handler_;
    std::string path_;
    std::vector<std::string> head_;
    bool rolls_ = false;
    const char* source_ = "";
    const char* transport_ = "";
    mutable bool lost_line_ = false;
};

}  // namespace _kiv::transport
