/*
 * Writes log records to the console or a file, and to syslog. A record enters through `log_write`,
 * which drops it if its channel is disabled and otherwise picks the channel's writer table;
 * `write_record` then formats the text and calls the entry for the level under the logger's lock.
 * That lock guards the mute flag, the log file and its use count. Channel settings and the file
 * can be exported as bytes and taken up by another process.
 */
#include "runtime/core/std/log.h"

#include <pthread.h>
#include <syslog.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include "runtime/core/std/local_time.h"
#include "runtime/core/std/log_files/host_record.h"
#include "runtime/core/std/log_files/line_buffer.h"
#include "runtime/core/std/log_files/log_file.h"
#include "runtime/core/std/terminal.h"

namespace zelt::_std {
namespace {

// Export and import walk the channels in this order, so it is part of the exported layout.
constexpr std::array kChannels = {LogChannel::kApplication, LogChannel::kInvestigation};

struct LevelTraits {
    const char* console_tag;
    const char* file_tag;
    int priority;
};

// Indexed by the numeric value of `LogLevel`, so the entries must keep the enum's order.
constexpr std::array<LevelTraits, kLogLevelCount> kLevels = {{
    {"     :", "E:     : ", LOG_NOTICE},
    {"E:TRACE:", "E:TRACE: ", LOG_DEBUG},
    {"E:DEBUG:", "E:DEBUG: ", LOG_DEBUG},
    {"E:INFO :", "E:INFO : ", LOG_INFO},
    {"E:WARN :", "E:WARN : ", LOG_WARNING},
    {"E:ERR  :", "E:ERR  : ", LOG_ERR},
    {"E:CRIT :", "E:CRIT : ", LOG_CRIT},
    {"E:ALERT:", "E:ALERT : ", LOG_ALERT},
    {"E:EMERG:", "E:EMERG : ", LOG_EMERG},
}};

const LevelTraits& traits_of(const LogRecord& record) {
    return kLevels[static_cast<std::size_t>(record.level)];
}

/// What the writers share. It is never destroyed: threads and static destructors may log while the process ends.
struct Logger {
    std::mutex mutex;
    bool muted = false;
    zelt_logfile_ptr file;
    // How many channels still use `file`; it is closed when the last one leaves.
    std::int32_t file_uses = 0;
};

Logger& logger() {
    static Logger& instance = *[] {
        // A child logs before it executes its program; it must not inherit the lock from a thread that it lacks.
        constexpr auto unlock = [] { logger().mutex.unlock(); };
        pthread_atfork([] { logger().mutex.lock(); }, unlock, unlock);
        return new Logger;
    }();
    return instance;
}

// Runs with the logger's lock held, as `to_file` does. Neither may call `log_write` unless under
// `LogSilence`, since the mutex is not recursive.
void to_console(const LogRecord& record, const char* tag, bool with_place) {
    if (!logger().muted) {
        zelt_end_question_line();
        if (with_place)
            std::printf("%s%s:L%d:%s\n", tag, record.source, record.line, record.text);
        else
            std::printf("%s%s\n", tag, record.text);
        std::fflush(stdout);
    }
    // Muting affects stdout alone. The text is an argument, not the format, so percent signs in it
    // stay as they are.
    syslog(traits_of(record).priority, "%s", record.text);
}

void to_file(const LogRecord& record, const char* tag, bool with_place) {
    // `log_write` picks its table before the lock is taken, so the file may be gone by now; the
    // record then reaches syslog alone.
    if (logger().file) {
        LineBuffer head;
        if (const auto now = zelt_localtime_now())
            head.format("%04d/%02d/%02d %02d:%02d:%02d %016lx:%s", now->tm_year + 1900, now->tm_mon + 1, now->tm_mday,
                        now->tm_hour, now->tm_min, now->tm_sec, pthread_self(), tag);
        else
            head.format("%016lx:%s", pthread_self(), tag);

        LineBuffer line;
        if (with_place)
            line.format("%s%s:L%d:%s", head.c_str(), record.source, record.line, record.text);
        else
            line.format("%s%s", head.c_str(), record.text);
        zelt_logfile_write(*logger().file, line.end_line());
    }
    syslog(traits_of(record).priority, "%s", record.text);
}

bool is_for_developers(const LogRecord& record) {
    return record.level == LogLevel::kTrace || record.level == LogLevel::kDebug;
}

constexpr LogWriterTable for_every_level(LogWriter writer) {
    LogWriterTable table{};
    table.fill(writer);
    return table;
}

thread_local bool is_silent = false;

[[gnu::format(printf, 3, 0)]] void write_record(const LogWriterTable& writers, LogRecord record, const char* format,
                                                std::va_list arguments) {
    if (is_silent)
        return;
    // Saved because stdio and syslog may change `errno`, which a caller may still want to read
    // after logging.
    const int error = errno;
    LineBuffer text;
    text.vformat(format, arguments);
    record.text = text.c_str();
    {
        const std::scoped_lock lock(logger().mutex);
        writers[static_cast<std::size_t>(record.level)](record);
    }
    errno = error;
}

void set_threshold(LogChannel channel, LogLevel level) {
    // A level beyond the last is ignored. This covers import, where the level is a raw byte: 200
    // leaves the threshold as it was.
    if (level <= LogLevel::kEmerg)
        state_of(channel).threshold = level;
}

void set_writers(LogChannel channel, const LogWriterTable* writers) {
    const std::scoped_lock lock(logger().mutex);
    // The table is kept by address and must outlive its use. A null table sends the channel back
    // to the console and gives up one use of the file: from 2, the first such call leaves 1 and
    // the second closes it.
    state_of(channel).writers = writers ? writers : &kConsoleWriters;
    if (!writers && logger().file && --logger().file_uses < 1)
        logger().file.reset();
}

void set_muted(bool muted) {
    const std::scoped_lock lock(logger().mutex);
    logger().muted = muted;
}

// The flags of the exported state: one byte for each channel, one for the file.
constexpr std::uint8_t kPresent = 0x80;
// For a channel `kPresent` means enabled, for the file it means open. An enabled channel on the
// file is 0x82, a disabled one on the console 0x01.
constexpr std::uint8_t kOnConsole = 0x01;
constexpr std::uint8_t kOnFile = 0x02;

bool refuse_import(int step) {
    std::printf("ZELTLogImportViaIPC : ERROR%02d\n", step);
    return false;
}

}  // namespace

// Export recognises this table and `kFileWriters` by address, so a copy with equal entries would
// be refused.
constexpr LogWriterTable kConsoleWriters =
    for_every_level([](const LogRecord& record) { to_console(record, "", is_for_developers(record)); });
constexpr LogWriterTable kFileWriters =
    for_every_level([](const LogRecord& record) { to_file(record, " ", is_for_developers(record)); });
constexpr LogWriterTable kTaggedConsoleWriters =
    for_every_level([](const LogRecord& record) { to_console(record, traits_of(record).console_tag, !record.bare); });
constexpr LogWriterTable kTaggedFileWriters =
    for_every_level([](const LogRecord& record) { to_file(record, traits_of(record).file_tag, !record.bare); });

void log_write(LogChannel channel, LogLevel level, bool bare, const char* source, int line, const char* format,
               ...) noexcept {
    const LogChannelState& state = state_of(channel);
    if (!state.enabled)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    write_record(*state.writers.load(), {level, source, line, nullptr, bare}, format, arguments);
    va_end(arguments);
}

// Creates the logger now, so that its fork handlers are registered before the first fork even if
// nothing has been logged.
void prepare_log_for_fork() {
    logger();
}

// Keeps the earlier state, so that an inner silence that ends leaves an outer one in force.
LogSilence::LogSilence() noexcept : was_silent_(std::exchange(is_silent, true)) {}

LogSilence::~LogSilence() {
    is_silent = was_silent_;
}

// Goes around the channels: neither a disabled channel nor a log file affects it, but `LogSilence`
// and muting do.
void log_write_direct(LogLevel level, const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    write_record(kTaggedConsoleWriters, {level, "", 0, nullptr, true}, format, arguments);
    va_end(arguments);
}

}  // namespace zelt::_std

// The entry points below are this namespace's face to the rest of the program.
using namespace zelt::_std;

void zelt_log_set_level(LogLevel level) noexcept {
    set_threshold(LogChannel::kApplication, level);
}

void zelt_ilog_set_level(LogLevel level) noexcept {
    set_threshold(LogChannel::kInvestigation, level);
}

LogLevel zelt_log_get_level() noexcept {
    return state_of(LogChannel::kApplication).threshold;
}

void zelt_ilog_enable() noexcept {
    state_of(LogChannel::kInvestigation).enabled = true;
}

void zelt_ilog_disable() noexcept {
    state_of(LogChannel::kInvestigation).enabled = false;
}

bool zelt_ilog_is_enabled() noexcept {
    return state_of(LogChannel::kInvestigation).enabled;
}

void zelt_log_set_writers(const LogWriterTable* writers) noexcept {
    set_writers(LogChannel::kApplication, writers);
}

void zelt_ilog_set_writers(const LogWriterTable* writers) noexcept {
    set_writers(LogChannel::kInvestigation, writers);
}

void zelt_log_mute_stdout() noexcept {
    set_muted(true);
}

void zelt_log_unmute_stdout() noexcept {
    set_muted(false);
}

zelt_logfile* zelt_log_set_file(const char* path, const zelt_rotation_params* rotation, zelt_logfile_options options) {
    zelt_logfile_ptr file;
    if (path) {
        // An existing log is continued, whatever the caller's options say.
        options.truncate = false;
        // Opened before the lock is taken and anything is changed, so a failure leaves logging as
        // it was.
        file = zelt_logfile_new(path, options);
        if (!file)
            return nullptr;
        if (rotation)
            zelt_logfile_set_rotation(*file, *rotation);
    }

    const std::scoped_lock lock(logger().mutex);
    // The old file ends up in `file`, which is declared before the lock and so is released after
    // it.
    logger().file.swap(file);
    logger().file_uses = path ? std::int32_t{kChannels.size()} : 0;
    for (const LogChannel channel : kChannels)
        state_of(channel).writers = path ? &kFileWriters : &kConsoleWriters;
    return logger().file.get();
}

void zelt_log_rotate_all() {
    zelt_logfile_rotate_all();
}

// Two bytes for each channel, flags and threshold, then the file's flag, its use count and, if it
// is open, its own export. Two enabled console channels at threshold 3 without a file give 81 03
// 81 03 00 and a zero count.
zelt::Bytes ZELTLogExportViaIPC() {
    const std::scoped_lock lock(logger().mutex);
    zelt::Bytes record;
    for (const LogChannel channel : kChannels) {
        const LogChannelState& state = state_of(channel);
        // A custom table is known only by its address, which means nothing in another process, so
        // the result is then empty.
        if (state.writers != &kConsoleWriters && state.writers != &kFileWriters) {
            std::printf("ZELTLogExportViaIPC : ERROR%02d\n", channel == LogChannel::kApplication ? 2 : 3);
            return {};
        }
        const std::uint8_t table = state.writers == &kFileWriters ? kOnFile : kOnConsole;
        record.push_back(state.enabled ? table | kPresent : table);
        record.push_back(static_cast<std::uint8_t>(state.threshold.load()));
    }
    record.push_back(logger().file ? kPresent : 0);
    append_host_order(record, logger().file_uses);
    if (logger().file)
        zelt::append(record, zelt_logfile_export(*logger().file));
    return record;
}

// Reads and checks the whole record before it takes the lock, so a refused one changes nothing.
bool ZELTLogImportViaIPC(zelt::ByteView state) {
    HostRecordReader reader(state);
    std::array<zelt::ByteView, kChannels.size()> channels;
    int step = 1;
    for (zelt::ByteView& channel : channels) {
        channel = reader.take_bytes(2);
        if (!reader.is_intact())
            return refuse_import(step);
        if (!(channel[0] & (kOnConsole | kOnFile)))
            return refuse_import(step + 1);
        step += 2;
    }
    const bool has_file = reader.take<std::uint8_t>() & kPresent;
    const auto file_uses = reader.take<std::int32_t>();
    if (!reader.is_intact())
        return refuse_import(step);
    // The exporting process goes on rotating the file.
    zelt_logfile_ptr file = has_file ? zelt_logfile_import(reader.rest(), /*with_rotation=*/false) : nullptr;
    if (has_file && !file)
        return refuse_import(step + 1);

    const std::scoped_lock lock(logger().mutex);
    logger().file.swap(file);
    logger().file_uses = file_uses;
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        state_of(kChannels[i]).enabled = channels[i][0] & kPresent;
        // The console wins if both bits are set.
        state_of(kChannels[i]).writers = channels[i][0] & kOnConsole ? &kConsoleWriters : &kFileWriters;
        set_threshold(kChannels[i], LogLevel{channels[i][1]});
    }
    return true;
}
