/*
 * Applies the logging settings to the runtime's logger and builds rolling configurations. The
 * setup first decides the log path, which may move into the directory of a multi-running record,
 * then sets the levels, then opens the file with its rotation, and switches the investigation log
 * last. The levels and the log file belong to the process, so a later setup replaces an earlier
 * one.
 */
#include <cerrno>
#include <cstring>

#include "kiv/library.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/log_files/log_file.h"
#include "runtime/io/file.h"

namespace kiv {
namespace {

using zelt::_rt::translate_bad_alloc;
using zelt::_std::LogLevel;

constexpr char kSource[] = "kiv::KivLibrary";
constexpr char kRollingSource[] = "kiv::KivLogRollingConfiguration";

// The casts in `setup_logging` need both enumerations to use the same numbers; this checks one end
// of them at build time.
static_assert(static_cast<LogLevel>(KivLogLevel::kEmerg) == LogLevel::kEmerg, "the levels are the logger's");

std::string log_path_of(const KivLoggingSettings& settings) {
    const KivRecordContext* context = settings.record_context;
    const bool moves =
        settings.to_record_directory_always || (settings.to_record_directory_if_path && !settings.path.empty());
    // The path stays as given, even if empty, unless an enabled context exists and the settings
    // ask for the move.
    if (!context || !context->is_enabled() || !moves)
        return settings.path;

    const std::string& directory = context->get_directory();
    const std::string name = context->get_id() + ".log";
    // The ID replaces the configured file name altogether: with ID `x7` and no directory the
    // result is `./x7.log`, whatever `settings.path` held.
    std::string path = directory.empty() ? "./" + name : zelt::io::ZeltFile(directory, name).get_path();
    zelt_log_plain(kSource, "Logging on multi-running is configured (ID=%s, dir=%s, path=%s).",
                   context->get_id().c_str(), directory.c_str(), path.c_str());
    return path;
}

zelt_rotation_params::Kind kind_of(const KivLogRollingConfiguration& rolling) {
    using Kind = zelt_rotation_params::Kind;
    // Size is asked first, so it wins should a configuration report both kinds.
    if (rolling.is_by_size())
        return Kind::kSize;
    return rolling.is_by_pattern() ? Kind::kDate : Kind::kNone;
}

}  // namespace

std::unique_ptr<KivLogRollingConfiguration> KivLogRollingConfiguration::create_by_size(std::int64_t size,
                                                                                       std::int32_t count) {
    return translate_bad_alloc(kRollingSource,
                               [&] { return std::make_unique<KivLogRollingConfiguration>(size, count); });
}

std::unique_ptr<KivLogRollingConfiguration> KivLogRollingConfiguration::create_by_pattern(std::string pattern) {
    return translate_bad_alloc(kRollingSource,
                               [&] { return std::make_unique<KivLogRollingConfiguration>(std::move(pattern)); });
}

void KivLibrary::setup_logging(const KivLoggingSettings& settings) {
    const std::string path = log_path_of(settings);
    zelt_log_set_level(static_cast<LogLevel>(settings.level));
    zelt_ilog_set_level(static_cast<LogLevel>(settings.level));
    // The investigation log is off while the file is being changed, and comes back below only if
    // the settings want it.
    zelt_ilog_disable();

    const KivLogRollingConfiguration& rolling = settings.rolling;
    zelt_rotation_params rotation;
    // Parameters that are not accepted cost only the rotation: the file is then opened with a null
    // rotation pointer.
    const bool accepted = zelt_rotation_params_set(rotation, kind_of(rolling), rolling.get_size(), rolling.get_count(),
                                                   rolling.get_pattern());
    // The run goes on without the file, but whoever looks for the messages there must learn where they went.
    if (!zelt_log_set_file(path.empty() ? nullptr : path.c_str(), accepted ? &rotation : nullptr) && !path.empty())
        zelt_log_warn(kSource, "The log file %s cannot be opened (%s): messages go to the console.", path.c_str(),
                      std::strerror(errno));

    if (settings.investigation)
        enable_investigation_log();
    else
        disable_investigation_log();
}

void KivLibrary::enable_investigation_log() {
    zelt_ilog_enable();
}

void KivLibrary::disable_investigation_log() {
    zelt_ilog_disable();
}

}  // namespace kiv
