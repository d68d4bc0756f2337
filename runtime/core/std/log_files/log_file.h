#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/bytes.h"

struct zelt_rotation_params {
    enum class Kind : std::int32_t { kNone, kSize, kDate };

    Kind kind = Kind::kNone;
    std::int64_t size_limit = 0;
    std::int32_t backups = 0;
    std::string pattern;  ///< "yyyy-MM", "yyyy-MM-dd", "yyyy-MM-dd-HH" or "yyyy-MM-dd-HH-mm".
};

/// False for a pattern of 40 characters or more, and for rotation by date without a pattern.
bool zelt_rotation_params_set(zelt_rotation_params& params, zelt_rotation_params::Kind kind, std::int64_t size_limit,
                              std::int32_t backups, std::string_view pattern);

struct zelt_logfile_options {
    bool truncate = false;    ///< Emptied as it is opened; a record, by its first line once that has fit.
    bool deferred = false;    ///< Opened by the first write.
    bool auto_rotate = true;  ///< Rotation is tested before every write, not on request.
    bool shared = false;      ///< Other processes write it too: it is rotated in place, under `flock`.
    /// A record that its reader trusts: each failure is said on standard error at once, a line that fails is taken
    /// back, and after it nothing more is written, so that the record never hides what it missed.
    bool record = false;
};

/// A file of text lines that can rotate itself: the log, the result file, a statistics file. "-" is standard output
/// and "!" standard error. Any thread may use it. Only a record reports its failures, since for the others there is
/// nowhere left to report them; a failed rotation is noted in the file and not tried again.
struct zelt_logfile;

struct zelt_logfile_closer {
    void operator()(zelt_logfile* file) const noexcept;
};
using zelt_logfile_ptr = std::unique_ptr<zelt_logfile, zelt_logfile_closer>;

/// Null, with `errno`, when the file cannot be opened. The opening never waits, so a pipe without a reader fails.
zelt_logfile_ptr zelt_logfile_new(std::string path, zelt_logfile_options options);
void zelt_logfile_close(zelt_logfile* file) noexcept;

/// The caller supplies the newlines. False when the text is not in the file whole; a record then stays false, and
/// ends with the last of its lines that it took whole.
bool zelt_logfile_write(zelt_logfile& file, std::string_view text) noexcept;
/// A record that has failed, and so takes no more lines.
bool zelt_logfile_has_failed(const zelt_logfile& file) noexcept;

void zelt_logfile_set_size_rotation(zelt_logfile& file, std::int64_t size_limit, std::int32_t backups);
/// The first period is that of the file's last change. False for an unknown pattern or a file that is not there.
bool zelt_logfile_set_date_rotation(zelt_logfile& file, std::string_view pattern);
/// Sets the rotation that `params` ask for and requests a first test.
void zelt_logfile_set_rotation(zelt_logfile& file, const zelt_rotation_params& params);

// Run the rotation test of files that do not rotate by themselves.
void zelt_logfile_rotate_now(zelt_logfile& file);
void zelt_logfile_rotate_all();

/// -1 while the file is not open.
std::int64_t zelt_logfile_size(zelt_logfile& file);
bool zelt_logfile_trylock(zelt_logfile& file);
bool zelt_logfile_unlock(zelt_logfile& file);
/// Compares without regard to case.
bool zelt_logfile_has_path(const zelt_logfile& file, std::string_view path);

// The state of a log file for another process of this build that has inherited its descriptor. The import takes the
// descriptor over, keeps rotation by size only, and gives null for a record that is cut short.
zelt::Bytes zelt_logfile_export(zelt_logfile& file);
zelt_logfile_ptr zelt_logfile_import(zelt::ByteView record, bool with_rotation = true);

// The logger's use of a file.

/// Sends both channels to the file, or back to the console when `path` is null. Returns the file, which the logger
/// owns; null, with nothing changed, when it cannot be opened.
zelt_logfile* zelt_log_set_file(const char* path, const zelt_rotation_params* rotation = nullptr,
                                zelt_logfile_options options = {});
void zelt_log_rotate_all();

/// The logger's state for another process; empty when a channel has a writer table of its own.
zelt::Bytes ZELTLogExportViaIPC();
bool ZELTLogImportViaIPC(zelt::ByteView state);
