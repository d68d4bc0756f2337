#pragma once

// The process-wide logger: nine levels on two channels, written to the console or one log file, and to syslog.
//
//     zelt_log_debug(kSource, "load_from_key_dir %s ...", path.c_str());
//
// The entry points are macros so that their arguments are evaluated only when the line will be written.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zelt::_std {

enum class LogLevel : std::uint8_t { kNone, kTrace, kDebug, kInfo, kWarn, kError, kCrit, kAlert, kEmerg };
inline constexpr std::size_t kLogLevelCount = 9;

/// The investigation channel carries the message-by-message trace of the protocol.
enum class LogChannel : std::uint8_t { kApplication, kInvestigation };

struct LogRecord {
    LogLevel level;
    const char* source;
    int line;
    const char* text;
    bool bare;  ///< Asks a tagged writer to leave out source and line.
};

/// Called with the logger's lock held.
using LogWriter = void (*)(const LogRecord&);
using LogWriterTable = std::array<LogWriter, kLogLevelCount>;

extern const LogWriterTable kConsoleWriters;
extern const LogWriterTable kFileWriters;
extern const LogWriterTable kTaggedConsoleWriters;
extern const LogWriterTable kTaggedFileWriters;

struct LogChannelState {
    std::atomic<bool> enabled = true;
    std::atomic<LogLevel> threshold = LogLevel::kInfo;
    std::atomic<const LogWriterTable*> writers = &kConsoleWriters;
};

inline LogChannelState& state_of(LogChannel channel) noexcept {
    static constinit std::array<LogChannelState, 2> channels;
    return channels[static_cast<std::size_t>(channel)];
}

inline bool is_logged(LogChannel channel, LogLevel level) noexcept {
    const LogChannelState& state = state_of(channel);
    return state.enabled && (level == LogLevel::kNone || state.threshold.load() <= level);
}

/// Writes one line on an enabled channel, whatever its threshold. Leaves `errno` alone.
[[gnu::format(printf, 6, 7)]] void log_write(LogChannel channel, LogLevel level, bool bare, const char* source,
                                             int line, const char* format, ...) noexcept;

/// Writes one tagged line to the console, past channels and thresholds.
[[gnu::format(printf, 2, 3)]] void log_write_direct(LogLevel level, const char* format, ...) noexcept;

/// Installs the fork handlers that hold the logger's lock, which its first use does otherwise.
void prepare_log_for_fork();

/// While one lives, its thread writes no line at all: work done on the chance that it is needed leaves the telling to
/// the work that is, which meets and reports the same things.
class LogSilence {
public:
    LogSilence() noexcept;
    LogSilence(const LogSilence&) = delete;
    LogSilence& operator=(const LogSilence&) = delete;
    ~LogSilence();

private:
    bool was_silent_;
};

}  // namespace zelt::_std

/// A value that is no level is ignored.
void zelt_log_set_level(zelt::_std::LogLevel level) noexcept;
void zelt_ilog_set_level(zelt::_std::LogLevel level) noexcept;
zelt::_std::LogLevel zelt_log_get_level() noexcept;

void zelt_ilog_enable() noexcept;
void zelt_ilog_disable() noexcept;
bool zelt_ilog_is_enabled() noexcept;

/// Installs a table that outlives its use. Null returns the channel to the console and gives up its use of the file.
void zelt_log_set_writers(const zelt::_std::LogWriterTable* writers) noexcept;
void zelt_ilog_set_writers(const zelt::_std::LogWriterTable* writers) noexcept;

/// Muted console lines still go to syslog.
void zelt_log_mute_stdout() noexcept;
void zelt_log_unmute_stdout() noexcept;

// clang-format off
#define ZELT_LOG(channel, level, bare, source, ...)                                                         \
    (::zelt::_std::is_logged(::zelt::_std::LogChannel::channel, ::zelt::_std::LogLevel::level)              \
         ? ::zelt::_std::log_write(::zelt::_std::LogChannel::channel, ::zelt::_std::LogLevel::level, bare,  \
                                   source, __LINE__, __VA_ARGS__)                                           \
         : void())

#define zelt_log_always(source, ...)                                                                        \
    ::zelt::_std::log_write(::zelt::_std::LogChannel::kApplication, ::zelt::_std::LogLevel::kInfo, false,   \
                            source, __LINE__, __VA_ARGS__)

#define zelt_log_plain(...)  ZELT_LOG(kApplication, kNone,  true, __VA_ARGS__)
#define zelt_log_trace(...)  ZELT_LOG(kApplication, kTrace, true, __VA_ARGS__)
#define zelt_log_debug(...)  ZELT_LOG(kApplication, kDebug, true, __VA_ARGS__)
#define zelt_log_info(...)   ZELT_LOG(kApplication, kInfo,  true, __VA_ARGS__)
#define zelt_log_warn(...)   ZELT_LOG(kApplication, kWarn,  true, __VA_ARGS__)
#define zelt_log_error(...)  ZELT_LOG(kApplication, kError, true, __VA_ARGS__)
#define zelt_log_crit(...)   ZELT_LOG(kApplication, kCrit,  true, __VA_ARGS__)
#define zelt_log_alert(...)  ZELT_LOG(kApplication, kAlert, true, __VA_ARGS__)
#define zelt_log_emerg(...)  ZELT_LOG(kApplication, kEmerg, true, __VA_ARGS__)

#define zelt_ilog_plain(...) ZELT_LOG(kInvestigation, kNone,  false, __VA_ARGS__)
#define zelt_ilog_trace(...) ZELT_LOG(kInvestigation, kTrace, false, __VA_ARGS__)
#define zelt_ilog_debug(...) ZELT_LOG(kInvestigation, kDebug, false, __VA_ARGS__)
#define zelt_ilog_info(...)  ZELT_LOG(kInvestigation, kInfo,  false, __VA_ARGS__)
#define zelt_ilog_warn(...)  ZELT_LOG(kInvestigation, kWarn,  false, __VA_ARGS__)
#define zelt_ilog_error(...) ZELT_LOG(kInvestigation, kError, false, __VA_ARGS__)
#define zelt_ilog_crit(...)  ZELT_LOG(kInvestigation, kCrit,  false, __VA_ARGS__)
#define zelt_ilog_alert(...) ZELT_LOG(kInvestigation, kAlert, false, __VA_ARGS__)
#define zelt_ilog_emerg(...) ZELT_LOG(kInvestigation, kEmerg, false, __VA_ARGS__)

// Direct lines are bare, so they take no source.
#define zelt_log_direct(...)       ::zelt::_std::log_write_direct(::zelt::_std::LogLevel::kNone,  __VA_ARGS__)
#define zelt_log_direct_trace(...) void()
#define zelt_log_direct_debug(...) void()
#define zelt_log_direct_info(...)  ::zelt::_std::log_write_direct(::zelt::_std::LogLevel::kInfo,  __VA_ARGS__)
#define zelt_log_direct_warn(...)  ::zelt::_std::log_write_direct(::zelt::_std::LogLevel::kWarn,  __VA_ARGS__)
#define zelt_log_direct_error(...) ::zelt::_std::log_write_direct(::zelt::_std::LogLevel::kError, __VA_ARGS__)
#define zelt_log_direct_crit(...)  ::zelt::_std::log_write_direct(::zelt::_std::LogLevel::kCrit,  __VA_ARGS__)
#define zelt_log_direct_alert(...) ::zelt::_std::log_write_direct(::zelt::_std::LogLevel::kAlert, __VA_ARGS__)
#define zelt_log_direct_emerg(...) ::zelt::_std::log_write_direct(::zelt::_std::LogLevel::kEmerg, __VA_ARGS__)
// clang-format on
