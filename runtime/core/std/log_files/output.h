#pragma once

// Line output beside the log: the process's result file, and handlers for statistics and record files.

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/core/std/log_files/log_file.h"

/// Where lines go. It is set up before, and taken down after, the threads that write to it.
struct zelt_output_target {
    bool to_console = false;  ///< Without a primary file: print the lines rather than drop them.
    zelt_logfile_ptr primary;
    zelt_logfile_ptr secondary;  ///< Gets a copy of every line.
};

/// A target with a file of its own, or the console.
using zelt_log_handler = zelt_output_target;

/// Opens the result file (".kiv.out" for a null or empty name) and, with `copy_name`, a copy of it. A file that is
/// open already stays as it is. Both are records (see `zelt_logfile_options`): false when one cannot be opened, which
/// has been said on standard error, and whose lines are then dropped.
bool zelt_output_open(const char* name, bool truncate, const char* copy_name = nullptr);
/// Later result lines go to standard output.
void zelt_output_close();

/// Writes one line, unbuffered, with a decimal point in its numbers. A null target is the result file. False when the
/// line did not reach a file of the target whole, now or since an earlier failure.
[[gnu::format(printf, 2, 3)]] bool zelt_output_write(const zelt_output_target* target, const char* format,
                                                     ...) noexcept;
/// Whether the lines written to the target go anywhere, so that a caller need not make one that is dropped. A null
/// target is the result file.
bool zelt_output_takes_lines(const zelt_output_target* target) noexcept;
/// As `zelt_output_write`, for lines that the caller has made, newlines and all, in one write where they can go
/// together. A file that fails takes as many of them whole as it can.
bool zelt_output_write_line(const zelt_output_target* target, std::string_view line) noexcept;
/// Whether a record file of the target has lost a line. A null target is the result file.
bool zelt_output_has_failed(const zelt_output_target* target) noexcept;

/// A handler that appends to `path`, or prints when that is null. Null when the file cannot be opened.
std::unique_ptr<zelt_log_handler> zelt_log_handler_new(const char* path, const zelt_rotation_params* rotation = nullptr,
                                                       zelt_logfile_options options = {});
/// As `zelt_output_write`, but a null handler writes nothing. False when the line did not reach the file whole, with
/// `errno` set by the write that failed.
[[gnu::format(printf, 2, 3)]] bool zelt_log_handler_write(const zelt_log_handler* handler, const char* format,
                                                          ...) noexcept;

/// Runs the rotation test of a file that does not rotate by itself (see `zelt_logfile_options::auto_rotate`), so that
/// its writer can begin a new file with its header. Nothing without a handler or a file.
void zelt_log_handler_rotate(const zelt_log_handler* handler);

// 0 and false without a handler or a file.
std::int64_t zelt_log_handler_size(const zelt_log_handler* handler);
bool zelt_log_handler_trylock(const zelt_log_handler* handler);
bool zelt_log_handler_unlock(const zelt_log_handler* handler);

/// A handler for another process that has inherited its descriptors. The import gives null for a damaged record.
zelt::Bytes ZELTLogHandlerExportViaIPC(const zelt_log_handler& handler);
std::unique_ptr<zelt_log_handler> ZELTLogHandlerImportViaIPC(zelt::ByteView record);
