#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kiv/codes.h"
#include "kiv/exception.h"
#include "kiv/log_rolling_configuration.h"
#include "kiv/record_context.h"

namespace kiv {

enum class KivLogLevel : std::uint8_t { kNone, kTrace, kDebug, kInfo, kWarn, kError, kCrit, kAlert, kEmerg };

struct KivLoggingSettings {
    std::string path = {};  ///< "-" is standard output and "!" standard error. Empty: no file, so the console.
    KivLogLevel level = KivLogLevel::kInfo;
    KivLogRollingConfiguration rolling = {};
    bool investigation = false;

    // With multi-running, these move the log into the record directory: when it has a path, or in any case.
    const KivRecordContext* record_context = nullptr;
    bool to_record_directory_if_path = false;
    bool to_record_directory_always = false;
};

struct KivStartupSettings {
    std::int32_t max_concurrent_threads = 0;  ///< The processors that the process is bound to; 0 leaves it unbound.
    bool assign_thread_udp_transport = false;
    bool xarn_verbose_log = false;
};

struct KivVersion {
    std::uint8_t major;
    std::uint8_t minor;
    std::uint8_t micro;
    std::uint8_t build;
};

/// The entry to the library. A program calls `initialize`, may make a record context and set up logging, and then runs
/// its commands between `startup` and `shutdown`. Any thread may call; what needs `initialize` throws
/// `ZeltIllegalStateException` before it.
class KivLibrary {
public:
    KivLibrary() = delete;

    /// Makes UTF-8 the host's character set. Later calls do nothing.
    static void initialize();
    /// Starts are counted, and only the first one's settings apply.
    static void startup(const KivStartupSettings& settings = {});
    /// True when this call ended the last start. That one stops and deletes the commands that still exist: whoever
    /// holds one must delete it before, or let go of the pointer.
    static bool shutdown();

    /// Before `startup`, while the process has one thread. A file that cannot be opened leaves the log where it was.
    static void setup_logging(const KivLoggingSettings& settings);
    static void enable_investigation_log();
    static void disable_investigation_log();

    /// With multi-running this creates the directory, and in it the lock file that reserves the run's ID.
    static std::unique_ptr<KivRecordContext> new_record_context(KivRecordSettings settings);
    static void delete_record_context(std::unique_ptr<KivRecordContext> context) noexcept { context.reset(); }

    /// Refuses a file to resume from that is the default result file, since the run would empty it.
    static void check_resume_path(bool skip, const std::string& path);
    /// Opens the process's result file, and a copy of it when `copy_path` names another. A command writes to the file
    /// that it was made with, not to this one.
    static void open_output(const std::string& path, bool truncate, const std::string& copy_path = {});
    static void close_output();

    static std::string get_host_charset();
    static void set_host_charset(const std::string& name);

    /// Asks every command to abort, and returns at once.
    static void abort_all(Reason reason);

    static constexpr KivVersion get_version() noexcept { return {1, 3, 6, 2}; }
};

}  // namespace kiv
