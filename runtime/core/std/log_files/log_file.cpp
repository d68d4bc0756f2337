#include "runtime/core/std/log_files/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/core/descriptor.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/files.h"
#include "runtime/core/std/log_files/host_record.h"
#include "runtime/core/std/log_files/line_buffer.h"
#include "runtime/core/std/log_files/log_period.h"
#include "runtime/core/std/terminal.h"
#include "runtime/core/strings.h"

using zelt::Descriptor;
using zelt::_std::append_host_order;
using zelt::_std::LogPeriod;
using Rotation = zelt_rotation_params::Kind;

struct zelt_logfile {
    bool is_standard_stream() const noexcept { return path == "-" || path == "!"; }
    int descriptor() const noexcept {
        if (is_standard_stream())
            return !opened ? -1 : path == "-" ? STDOUT_FILENO : STDERR_FILENO;
        return file.get();
    }

    std::string path;
    zelt_logfile_options options;

    std::mutex mutex;
    Descriptor file;
    bool opened = false;
    bool locked_by_owner = false;
    std::atomic<bool> failed = false;  ///< A record's: a line was lost, and no later one may follow it.
    bool to_empty = false;             ///< A record's that truncates: emptied by its first line, once that fits.

    Rotation rotation = Rotation::kNone;
    bool rotating = false;
    std::int64_t size_limit = 0;
    std::int32_t backups = 0;
    LogPeriod period;
};

namespace {

constexpr mode_t kFileMode = 0640;
constexpr std::size_t kMaxPatternLength = 39;
constexpr std::array kExportedTimeFields = {&std::tm::tm_sec,  &std::tm::tm_min,  &std::tm::tm_hour,
                                            &std::tm::tm_mday, &std::tm::tm_mon,  &std::tm::tm_year,
                                            &std::tm::tm_wday, &std::tm::tm_yday, &std::tm::tm_isdst};

struct Registry {
    std::mutex mutex;
    std::vector<zelt_logfile*> files;
};

// Never destroyed: log files may be closed by static destructors.
Registry& registry() {
    static Registry& instance = *new Registry;
    return instance;
}

zelt_logfile_ptr registered(std::unique_ptr<zelt_logfile> log) {
    const std::scoped_lock lock(registry().mutex);
    registry().files.push_back(log.get());
    return zelt_logfile_ptr(log.release());
}

// Always appending: another process may be writing the same file. Never waiting: a pipe without a reader would hold
// the process for ever, so it fails at once, and the lines are then written in the ordinary blocking way.
Descriptor open_for_lines(const std::string& path, bool truncate) {
    Descriptor file(
        zelt_open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | (truncate ? O_TRUNC : 0), kFileMode));
    if (file && fcntl(file.get(), F_SETFL, O_APPEND) != 0)
        return {};
    return file;
}

// Leaves `errno` as it was.
void report_failure(const zelt_logfile& log, const char* what, int error) {
    zelt_end_question_line();
    std::fprintf(stderr, "The record %s could not be %s (%s).\n", log.path.c_str(), what, std::strerror(error));
    errno = error;
}

bool open(zelt_logfile& log) {
    // A record that could not take a line would have emptied the old one for nothing.
    log.to_empty = log.options.truncate && log.options.record && !log.is_standard_stream();
    if (!log.is_standard_stream())
        log.file = open_for_lines(log.path, log.options.truncate && !log.to_empty);
    log.opened = log.is_standard_stream() || log.file;
    if (!log.opened && log.options.record) {
        log.failed = true;
        report_failure(log, "opened", errno);
    }
    return log.opened;
}

/// Runs `work` under an `flock` lock, or under the one that the file's owner holds already.
template <class Work>
bool under_flock(zelt_logfile& log, int kind, Work work) {
    if (log.locked_by_owner)
        return work();
    if (zelt::retry_interrupted([&] { return flock(log.descriptor(), kind); }) != 0)
        return false;
    const zelt::ScopeExit unlock([&] { flock(log.descriptor(), LOCK_UN); });
    return work();
}

/// Runs `write`, under a shared lock where other processes may rotate the file meanwhile.
template <class Write>
bool put_with(zelt_logfile& log, Write write) {
    if (log.options.shared && log.rotation != Rotation::kNone)
        return under_flock(log, LOCK_SH, write);
    return write();
}

bool put(zelt_logfile& log, std::string_view text) {
    return put_with(log, [&] { return zelt::write_all(log.descriptor(), zelt::bytes_of(text)); });
}

/// `write` without the cancellation point that the C library makes of it: looking for a cancellation costs a record
/// line as much as all its own checks, and a thread cancelled there would leave the file locked.
ssize_t write_uncancelled(int descriptor, const void* data, std::size_t size) noexcept {
    return ::syscall(SYS_write, descriptor, data, size);
}

/// Appends a record's lines, each whole or not at all: a full disk can take half of one, and what it took of that line
/// is given back, so that the file ends with the last line that it took whole. A record is written by this process
/// alone, so the part that it took ends at the file's end; a pipe or a terminal keeps what it took. False, with
/// `errno`, when the text did not go in whole.
bool append_whole(zelt_logfile& log, std::string_view text) {
    std::size_t taken = 0;
    const auto write = [&] {
        taken = zelt::write_until_failure(log.descriptor(), zelt::bytes_of(text), write_uncancelled);
        return taken == text.size();
    };
    if (put_with(log, write))
        return true;
    const int error = errno;
    const std::size_t last_end = text.substr(0, taken).rfind('\n');
    const std::size_t broken = taken - (last_end == std::string_view::npos ? 0 : last_end + 1);
    if (const off_t end = lseek(log.descriptor(), 0, SEEK_END); end >= 0)
        std::ignore = ftruncate(log.descriptor(), end - static_cast<off_t>(broken));
    errno = error;
    return false;
}

/// Marks a record as failed, and says why. Always false.
bool fail(zelt_logfile& log, const char* what, int error) {
    log.failed = true;
    report_failure(log, what, error);
    return false;
}

bool put_whole(zelt_logfile& log, std::string_view text) {
    return append_whole(log, text) || fail(log, "written", errno);
}

/// Whether a record's first line of `size` bytes goes in once the old record, of `old`, is emptied: asked before the
/// old record is touched, so that it is given up only for a line that takes its place. False, with `errno`, when not.
bool has_room_for(int descriptor, const struct stat& old, std::size_t size) noexcept {
    // A limit on file sizes binds the line wherever it lies, and the file system does not weigh it when room is held.
    if (rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
    // The room where the line will lie: the old record's own, and beyond its end, where it is shorter, held without
    // being shown. Emptying the file gives all of that back, and the line takes it at once.
    const auto reserved = zelt::retry_interrupted(
        [&] { return fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)); });
    if (reserved == 0 || (errno != EOPNOTSUPP && errno != ENOSYS))
        return reserved == 0;
    // A file system that cannot hold room says how much it has free.
    struct statvfs disk {};
    if (fstatvfs(descriptor, &disk) != 0)
        return false;
    const auto room =
        static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize + static_cast<std::uint64_t>(old.st_blocks) * 512;
    if (room >= size)
        return true;
    errno = ENOSPC;
    return false;
}

/// Puts a record's first line in place of what the file held. The old record stays whole until the line is sure to go
/// in, and the file is emptied before the line is written, so that whenever the process is stopped the file holds the
/// old record as it was, nothing, or the new record's lines alone. Its inode stays, for links and for readers that
/// follow it.
bool put_first(zelt_logfile& log, std::string_view text) {
    log.to_empty = false;
    struct stat status {};
    if (fstat(log.descriptor(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return put_whole(log, text);
    // Same size, no change: only a file that takes lines but may not be cut, as one marked append-only, refuses it.
    if (ftruncate(log.descriptor(), status.st_size) != 0)
        return fail(log, "replaced", errno);
    if (!has_room_for(log.descriptor(), status, text.size()))
        return fail(log, "written", errno);
    if (ftruncate(log.descriptor(), 0) != 0)
        return fail(log, "replaced", errno);
    return put_whole(log, text);
}

// The steps of a rotation. Each gives false, with `errno`, when it fails.

bool reopen(zelt_logfile& log) {
    Descriptor fresh = open_for_lines(log.path, /*truncate=*/false);
    if (!fresh)
        return false;
    // A forked child may share the old descriptor, so closing it would not release its lock.
    flock(log.descriptor(), LOCK_UN);
    log.file = std::move(fresh);
    return true;
}

bool move_to(zelt_logfile& log, const std::string& archive) {
    return std::rename(log.path.c_str(), archive.c_str()) == 0 && reopen(log);
}

bool empty_into(zelt_logfile& log, const std::string& archive, bool replace) {
    const Descriptor from(zelt_open(log.path.c_str(), O_RDONLY | O_CLOEXEC));
    Descriptor to = from ? open_for_lines(archive, replace) : Descriptor();
    if (!to)
        return false;
    std::array<std::uint8_t, 8192> chunk;
    while (const ssize_t size = zelt::retry_interrupted([&] { return read(from.get(), chunk.data(), chunk.size()); })) {
        if (size < 0 || !zelt::write_all(to.get(), std::span(chunk).first(static_cast<std::size_t>(size))))
            return false;
    }
    return to.close() && ftruncate(log.descriptor(), 0) == 0;
}

/// True when the path no longer names the file that we have open: another process has rotated it.
bool was_moved_away(const zelt_logfile& log, const struct stat& open_file) {
    struct stat named {};
    if (stat(log.path.c_str(), &named) != 0)
        return errno == ENOENT;
    return named.st_dev != open_file.st_dev || named.st_ino != open_file.st_ino;
}

bool shift_backups(zelt_logfile& log) {
    if (log.backups <= 0)
        return ftruncate(log.descriptor(), 0) == 0;
    const auto backup = [&](int number) { return log.path + "." + std::to_string(number); };
    for (int number = log.backups; number > 1; --number) {
        if (std::rename(backup(number - 1).c_str(), backup(number).c_str()) != 0 && errno != ENOENT)
            return false;
    }
    return log.options.shared ? empty_into(log, backup(1), /*replace=*/true) : move_to(log, backup(1));
}

bool rotate_by_size(zelt_logfile& log) {
    struct stat status {};
    if (fstat(log.descriptor(), &status) != 0)
        return false;
    if (status.st_size < log.size_limit)
        return true;
    return under_flock(log, LOCK_EX, [&] {
        // Another process may have done it while we waited for the lock.
        if (fstat(log.descriptor(), &status) != 0)
            return false;
        if (was_moved_away(log, status))
            return reopen(log);
        return status.st_size < log.size_limit || shift_backups(log);
    });
}

// An archive is never replaced: it holds a whole period, and our file perhaps one line.
bool archive_period(zelt_logfile& log) {
    struct stat status {};
    if (fstat(log.descriptor(), &status) != 0)
        return false;
    if (was_moved_away(log, status))
        return reopen(log);

    const std::string archive = log.path + "." + log.period.suffix();
    const bool has_archive = access(archive.c_str(), F_OK) == 0;
    if (has_archive && status.st_mtime >= log.period.next_boundary)
        return true;  // Emptied in place by another process: what it holds is of the new period.
    return has_archive || log.options.shared ? empty_into(log, archive, /*replace=*/false) : move_to(log, archive);
}

bool rotate_by_date(zelt_logfile& log) {
    const std::time_t now = std::time(nullptr);
    if (now < log.period.next_boundary)
        return true;
    const auto next = LogPeriod::around(now, log.period.kind);
    if (!next || !under_flock(log, LOCK_EX, [&] { return archive_period(log); }))
        return false;
    log.period = *next;
    return true;
}

void rotate_if_due(zelt_logfile& log) {
    if (!log.rotating || !log.file)
        return;
    if (log.rotation == Rotation::kSize ? rotate_by_size(log) : rotate_by_date(log))
        return;
    log.rotating = false;
    zelt::_std::LineBuffer notice;
    notice.format("Log rotation was failed and the rotation will be disabled (err=%d).", errno);
    put(log, notice.end_line());
}

bool change_lock(zelt_logfile& log, int operation) {
    const std::scoped_lock lock(log.mutex);
    if (log.descriptor() < 0)
        return true;
    if (flock(log.descriptor(), operation) != 0)
        return false;
    log.locked_by_owner = operation != LOCK_UN;
    return true;
}

}  // namespace

bool zelt_rotation_params_set(zelt_rotation_params& params, Rotation kind, std::int64_t size_limit,
                              std::int32_t backups, std::string_view pattern) {
    if (pattern.size() > kMaxPatternLength || (kind == Rotation::kDate && pattern.empty()))
        return false;
    params = {kind, size_limit, backups, std::string(pattern)};
    return true;
}

void zelt_logfile_closer::operator()(zelt_logfile* file) const noexcept {
    zelt_logfile_close(file);
}

zelt_logfile_ptr zelt_logfile_new(std::string path, zelt_logfile_options options) {
    auto log = std::make_unique<zelt_logfile>();
    log->path = std::move(path);
    log->options = options;
    return options.deferred || open(*log) ? registered(std::move(log)) : nullptr;
}

void zelt_logfile_close(zelt_logfile* file) noexcept {
    const std::unique_ptr<zelt_logfile> owned(file);
    const std::scoped_lock lock(registry().mutex);
    std::erase(registry().files, file);
}

bool zelt_logfile_write(zelt_logfile& file, std::string_view text) noexcept {
    const std::scoped_lock lock(file.mutex);
    if (file.failed || (!file.opened && !open(file)))
        return false;
    if (file.options.auto_rotate)
        rotate_if_due(file);
    if (file.to_empty)
        return put_first(file, text);
    return file.options.record ? put_whole(file, text) : put(file, text);
}

bool zelt_logfile_has_failed(const zelt_logfile& file) noexcept {
    return file.failed;
}

void zelt_logfile_set_size_rotation(zelt_logfile& file, std::int64_t size_limit, std::int32_t backups) {
    if (file.is_standard_stream())
        return;
    const std::scoped_lock lock(file.mutex);
    file.rotation = Rotation::kSize;
    file.rotating = true;
    file.size_limit = size_limit;
    file.backups = backups;
}

bool zelt_logfile_set_date_rotation(zelt_logfile& file, std::string_view pattern) {
    struct stat status {};
    if (file.is_standard_stream() || stat(file.path.c_str(), &status) != 0)
        return false;
    const auto period = LogPeriod::around(status.st_mtime, LogPeriod::kind_of(pattern));
    if (!period)
        return false;

    const std::scoped_lock lock(file.mutex);
    file.rotation = Rotation::kDate;
    file.rotating = true;
    file.size_limit = file.backups = 0;
    file.period = *period;
    return true;
}

void zelt_logfile_set_rotation(zelt_logfile& file, const zelt_rotation_params& params) {
    if (params.kind == Rotation::kSize)
        zelt_logfile_set_size_rotation(file, params.size_limit, params.backups);
    else if (params.kind == Rotation::kDate)
        zelt_logfile_set_date_rotation(file, params.pattern);
    zelt_logfile_rotate_now(file);
}

void zelt_logfile_rotate_now(zelt_logfile& file) {
    if (file.options.auto_rotate)
        return;
    const std::scoped_lock lock(file.mutex);
    rotate_if_due(file);
}

void zelt_logfile_rotate_all() {
    const std::scoped_lock lock(registry().mutex);
    for (zelt_logfile* file : registry().files)
        zelt_logfile_rotate_now(*file);
}

std::int64_t zelt_logfile_size(zelt_logfile& file) {
    const std::scoped_lock lock(file.mutex);
    struct stat status {};
    return fstat(file.descriptor(), &status) == 0 ? status.st_size : -1;
}

bool zelt_logfile_trylock(zelt_logfile& file) {
    return change_lock(file, LOCK_EX | LOCK_NB);
}

bool zelt_logfile_unlock(zelt_logfile& file) {
    return change_lock(file, LOCK_UN);
}

bool zelt_logfile_has_path(const zelt_logfile& file, std::string_view path) {
    return zelt::_rt::equals_ignore_case(file.path, path);
}

zelt::Bytes zelt_logfile_export(zelt_logfile& file) {
    const std::scoped_lock lock(file.mutex);
    zelt::Bytes record;
    append_host_order<std::int32_t>(record, file.descriptor());
    append_host_order(record, static_cast<std::uint16_t>(file.path.size()));
    zelt::append(record, zelt::bytes_of({file.path.c_str(), file.path.size() + 1}));
    append_host_order(record, file.size_limit);
    append_host_order(record, file.backups);
    append_host_order(record, static_cast<std::int32_t>(file.period.kind));
    for (const auto field : kExportedTimeFields)
        append_host_order<std::int32_t>(record, file.period.start.*field);
    append_host_order(record, static_cast<std::int32_t>(file.period.start.tm_gmtoff));
    append_host_order<std::int32_t>(record, 0);  // The zone's name is an address of this process.
    append_host_order(record, static_cast<std::uint32_t>(file.period.next_boundary));
    append_host_order(record, static_cast<std::int32_t>(file.rotation));
    for (const bool flag : {file.opened, file.options.truncate, file.options.auto_rotate, file.options.shared})
        record.push_back(flag);
    return record;
}

zelt_logfile_ptr zelt_logfile_import(zelt::ByteView record, bool with_rotation) {
    // The date kind, the broken-down time with its offset and zone, and the boundary.
    constexpr std::size_t kPeriodSize = (1 + kExportedTimeFields.size() + 2 + 1) * sizeof(std::int32_t);

    zelt::_std::HostRecordReader reader(record);
    auto log = std::make_unique<zelt_logfile>();
    const auto descriptor = reader.take<std::int32_t>();
    log->path = zelt::text_of(reader.take_bytes(reader.take<std::uint16_t>()));
    reader.take<char>();
    const auto size_limit = reader.take<std::int64_t>();
    const auto backups = reader.take<std::int32_t>();
    reader.take_bytes(kPeriodSize);
    const auto rotation = Rotation{reader.take<std::int32_t>()};
    for (bool* flag : {&log->opened, &log->options.truncate, &log->options.auto_rotate, &log->options.shared})
        *flag = reader.take<std::uint8_t>() != 0;
    if (!reader.is_intact())
        return nullptr;

    if (!log->is_standard_stream())
        log->file.reset(descriptor);
    if (with_rotation) {
        log->rotation = rotation;
        if (rotation == Rotation::kSize)
            zelt_logfile_set_size_rotation(*log, size_limit, backups);
    }
    return registered(std::move(log));
}
