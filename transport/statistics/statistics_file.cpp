#include "transport/statistics/statistics_file.h"

#include <cinttypes>
#include <optional>
#include <utility>

#include "product/services/system.h"
#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"
#include "runtime/io/file.h"

namespace _kiv::transport {

using _kiv::_rt::KivSystem;
using util::KivuStatisticsRecorderDefaultParameters;

namespace {

std::optional<std::string> path_of(const StatisticsFileFormat& format,
                                   const KivuStatisticsRecorderDefaultParameters& parameters) {
    std::string name = format.handler_name;
    if (const std::uint16_t channel = parameters.get_channel_number(); channel != 0)
        name += std::to_string(channel);
    try {
        return parameters.get_statistics_path(name);
    } catch (const zelt::_rt::ZeltException& failure) {
        zelt_log_info(format.source,
                      "%s occurred in setting up %s transport statistics recording. So it is off in its working.%s",
                      format.path_failure, format.transport, failure.what());
        return std::nullopt;
    }
}

}  // namespace

bool StatisticsFile::open(const StatisticsFileFormat& format, const KivuStatisticsRecorderDefaultParameters& parameters,
                          const std::string& description) {
    const std::optional<std::string> path = path_of(format, parameters);
    const std::optional<zelt_rotation_params> rotation = parameters.get_transport_stat_log().get_rotation();
    if (!path || !rotation)
        return false;

    path_ = *path;
    source_ = format.source;
    transport_ = format.transport;
    head_ = {"--"};
    if (!description.empty())
        head_.push_back(description);
    head_.emplace_back(format.header);
    // A service rotates all its files itself, on request. Otherwise the file is rolled only before a row, so that a
    // new file begins with the head of the section that goes on in it.
    rolls_ = !KivSystem::is_service_mode();
    const bool rotates = rotation->kind != zelt_rotation_params::Kind::kNone;
    handler_ = zelt_log_handler_new(path_.c_str(), rotates ? &*rotation : nullptr,
                                    {.auto_rotate = false, .shared = KivSystem::is_multi_process()});
    if (!handler_)
        zelt_log_info(format.source,
                      "Creating a logging handler for %s transport statistics at %s (absolute=%s) was failed. "
                      "So this file transfer will go without its logging.",
                      format.transport, path_.c_str(), zelt::io::ZeltFile::create(path_)->get_absolute_path().c_str());
    write_head();
    return true;
}

void StatisticsFile::write_head() const {
    for (const std::string& line : head_) {
        if (!zelt_log_handler_write(handler_.get(), "%s", line.c_str()))
            note_lost_line();
    }
}

void StatisticsFile::note_lost_line() const {
    const int error = errno;
    if (std::exchange(lost_line_, true))
        return;
    zelt_log_info(source_, "Writing %s transport statistics to %s was failed: %s.", transport_, path_.c_str(),
                  zelt::_rt::zelt_strerror_text(error).c_str());
}

void StatisticsFile::write_row(const SampleTime& time, const TransportCounters& sample,
                               const std::string& link_columns) const {
    if (rolls_)
        zelt_log_handler_rotate(handler_.get());
    if (handler_ && zelt_log_handler_size(handler_.get()) == 0)
        write_head();
    const std::tm& local = time.local;
    const bool written = zelt_log_handler_write(
        handler_.get(),
        "%04d/%02d/%02d %02d:%02d:%02d.%06d, %" PRIu64 ", %" PRIu64 ", %" PRIu64 ", %" PRIu64 ", %s, %f, %f, %f, %f",
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, time.usec,
        sample.get_tx_delta(), sample.get_rx_delta(), sample.get_tx_acquire_delta(), sample.get_rx_acquire_delta(),
        link_columns.c_str(), as_printed(throughput_of(sample.get_tx_delta(), time.elapsed)),
        as_printed(throughput_of(sample.get_rx_delta(), time.elapsed)), as_printed(sample.get_avg_tx_throughput()),
        as_printed(sample.get_avg_rx_throughput()));
    if (!written)
        note_lost_line();
}

}  // namespace _kiv::transport
