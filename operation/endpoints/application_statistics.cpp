#include "operation/endpoints/application_statistics.h"

#include <cinttypes>
#include <memory>
#include <thread>

#include "product/services/system.h"
#include "runtime/core/exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/log_files/output.h"
#include "runtime/core/strings.h"
#include "runtime/io/file.h"

namespace _kiv::node {
namespace {

using _kiv::_rt::KivSystem;
using driver::remove::interaction::printable;
using proto::version::KivpProtocolVersion;
using zelt::_rt::format_text;
using Parameters = util::KivuStatisticsRecorderDefaultParameters;

constexpr char kSource[] = "_kiv::node::KivnEndPoint";
constexpr char kHeader[] =
    "Start Date_Time, End Date_Time, Exit, Remote Host, User, Application, Total (bytes), Payload (bytes), Files, "
    "Directories, Average Throughput (bps), Encoding, Security, Compression, Proto, Local, Foreign, PID";

constexpr int kLockTrials = 1000;
constexpr std::chrono::milliseconds kLockPause{1};

std::optional<std::string> path_of(const Parameters& parameters) {
    try {
        return parameters.get_statistics_path("application", {.per_user = true, .no_suffix = true});
    } catch (const zelt::_rt::ZeltException& failure) {
        zelt_log_info(kSource,
                      "Exception occurred in creating destination for application statistics. "
                      "So its recording will be skipped.%s",
                      failure.what());
        return std::nullopt;
    }
}

std::unique_ptr<zelt_log_handler> open_file(const std::string& path, const zelt_rotation_params& rotation) {
    const bool rotates = rotation.kind != zelt_rotation_params::Kind::kNone;
    // Rolled only by `append`, so that a new file begins with the header.
    auto file =
        zelt_log_handler_new(path.c_str(), rotates ? &rotation : nullptr, {.auto_rotate = false, .shared = true});
    zelt_log_debug(kSource, "record_app_stat instant_log_handler_used.");
    if (!file)
        zelt_log_info(kSource,
                      "Creating a logging handler for application statistics at %s (absolute=%s) was failed. "
                      "So this file transfer will go without its logging.",
                      path.c_str(), zelt::io::ZeltFile::create(path)->get_absolute_path().c_str());
    return file;
}

/// Another process holds the lock only for as long as one line takes; but one that hangs must not hang us.
bool lock(const zelt_log_handler* file) {
    for (int trial = 0; file && trial < kLockTrials; ++trial) {
        if (zelt_log_handler_trylock(file))
            return true;
        std::this_thread::sleep_for(kLockPause);
    }
    return false;
}

/// The user's name and the peer's attribute come from the network, and must not forge a line. They are shown as the
/// record shows names, so that a name reads back as it was.
std::string line_of(const KivnApplicationStatistics& record) {
    std::string application = record.application;
    if (const auto version = record.protocol_version)
        application +=
            format_text(" [%u.%u]", KivpProtocolVersion::major_of(*version), KivpProtocolVersion::minor_of(*version));

    std::string line = format_text(
        "%s, %s, %04X, %s, %s, %s, %" PRIu64 ", %" PRIu64 ", %" PRIu64 ", %" PRIu64 ", %f, %s, %s, %s, %s, %s, %s, %d",
        format_record_time(record.start_time).c_str(), format_record_time(record.end_time).c_str(), record.exit_reason,
        printable(record.remote_host).c_str(), printable(record.user).c_str(), printable(application).c_str(),
        record.total_bytes, record.payload_bytes, record.files, record.directories,
        static_cast<double>(record.get_average_throughput()), record.encoding.c_str(), record.security.c_str(),
        record.compression.c_str(), record.proto.c_str(), record.local.c_str(), record.foreign.c_str(),
        record.process_id);
    std::ranges::replace_if(
        line, [](char c) { return c == '\n' || c == '\r'; }, '?');
    return line;
}

/// `rolls`: the file is ours to roll, before the size decides on the header. `path` names the file to the user.
void append(const zelt_log_handler* file, const KivnApplicationStatistics& record, bool rolls, const char* path) {
    if (!lock(file)) {
        zelt_log_info(kSource, "Lock operation before logging application statistics was failed.");
        return;
    }
    const zelt::ScopeExit unlock([file] {
        if (!zelt_log_handler_unlock(file))
            zelt_log_warn(kSource, "Unlock operation after logging application statistics was failed.");
    });

    if (rolls)
        zelt_log_handler_rotate(file);
    const std::int64_t size = zelt_log_handler_size(file);
    if (size < 0) {
        zelt_log_info(kSource, "Invalid file length was returned (%" PRId64 ").", size);
        return;
    }
    // A full disk takes the line in silence otherwise, and the run would seem to have been recorded.
    if ((size != 0 || zelt_log_handler_write(file, "%s", kHeader)) &&
        zelt_log_handler_write(file, "%s", line_of(record).c_str()))
        return;
    const int error = errno;
    zelt_log_info(kSource, "Writing application statistics to %s was failed: %s.", path,
                  zelt::_rt::zelt_strerror_text(error).c_str());
}

void write_to_file(const Parameters& parameters, const KivnApplicationStatistics& record) {
    if (const zelt_log_handler* file = KivSystem::get_system_stat_log_handler(record.application)) {
        zelt_log_debug(kSource, "record_app_stat system_log_handler_used.");
        append(file, record, /*rolls=*/false, "the service's file");
        return;
    }

    const std::optional<std::string> path = path_of(parameters);
    const std::optional<zelt_rotation_params> rotation = parameters.get_app_stat_log().get_rotation();
    if (path && rotation)
        append(open_file(*path, *rotation).get(), record, /*rolls=*/true, path->c_str());
}

}  // namespace

float KivnApplicationStatistics::get_average_throughput() const noexcept {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return seconds > 0 ? static_cast<float>(static_cast<double>(payload_bytes) * 8 / seconds) : 0;
}

void record_app_stat(const Parameters& parameters, const KivnApplicationStatistics& record) noexcept {
    try {
        if (auto* listener = dynamic_cast<KivnApplicationStatisticsListener*>(parameters.get_param_a()))
            listener->on_app_stat(record);
        else
            write_to_file(parameters, record);
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
    }
}

std::string format_record_time(const std::tm& time) {
    return format_text("%04d/%02d/%02d %02d:%02d:%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                       time.tm_hour, time.tm_min, time.tm_sec);
}

}  // namespace _kiv::node
