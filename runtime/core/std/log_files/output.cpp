/*
 * Formats lines and sends them to a target: a primary file with an optional copy, or standard
 * output when there is no primary. The process's result file is one such target, shared and
 * reached by a null pointer, so `with_target` locks it for each use; a handler that the caller
 * passes in gets no lock here. Both kinds of target end in `put_line`, which keeps the copy from
 * getting ahead of the primary. A handler can also be packed into bytes and rebuilt from them in a
 * process that has inherited its descriptors.
 */
#include "runtime/core/std/log_files/output.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "runtime/core/std/log_files/host_record.h"
#include "runtime/core/std/log_files/line_buffer.h"
#include "runtime/core/strings.h"

namespace {

constexpr char kDefaultResultFile[] = ".kiv.out";

// The flags of an exported handler.
constexpr std::uint8_t kToConsole = 0x80;
constexpr std::uint8_t kHasPrimary = 0x40;
constexpr std::uint8_t kHasSecondary = 0x20;

/// Constant-initialized, so that it is there before any other object is made. Each command of a process opens it
/// while others may write to it, so the lock covers every use.
constinit zelt_output_target result_target;
constinit std::mutex result_mutex;
/// Whether the result file takes lines, as it was set under the lock: the side that keeps no result file asks for
/// every entry that ends, and needs no lock for that answer.
constinit std::atomic<bool> result_takes_lines = false;

// A file that is open under the same name is kept, and `truncate` then has no effect. Otherwise
// the new file is opened before the assignment closes the old one; if that fails, `file` ends up
// null.
bool ensure_open(zelt_logfile_ptr& file, const char* name, bool truncate) {
    if (!file || !zelt_logfile_has_path(*file, name))
        file = zelt_logfile_new(name, {.truncate = truncate, .record = true});
    return file != nullptr;
}

bool has_failed(const zelt_logfile_ptr& file) {
    return file && zelt_logfile_has_failed(*file);
}

/// Calls `use` with the target, or with the result file under its lock when the target is null.
template <class Use>
auto with_target(const zelt_output_target* target, Use use) {
    if (target)
        return use(*target);
    const std::lock_guard lock(result_mutex);
    // The result is computed before the lock is released, so `use` must not call back into a
    // function that takes `result_mutex`.
    return use(std::as_const(result_target));
}

bool takes_lines(const zelt_output_target& target) {
    return target.primary || target.to_console;
}

/// With the lock held, after the result file has changed.
void settle_result_target() {
    // Has to follow each change of `result_target`, or `zelt_output_takes_lines` goes on giving
    // the old answer. The release pairs with the acquire there.
    result_takes_lines.store(takes_lines(result_target), std::memory_order_release);
}

bool put_line(const zelt_output_target& target, std::string_view line) {
    if (!target.primary)
        return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    // The copy has what the record has, and no more.
    const bool written = zelt_logfile_write(*target.primary, line);
    // Once the primary is a failed record it refuses each later line, and the copy then stops with
    // it.
    return target.secondary && written ? zelt_logfile_write(*target.secondary, line) : written;
}

[[gnu::format(printf, 2, 0)]] bool write_line(const zelt_output_target& target, const char* format,
                                              std::va_list arguments) {
    // Dropping a line on purpose is no failure, so the answer is true, and the formatting is
    // saved.
    if (!takes_lines(target))
        return true;
    zelt::_std::WholeLine text;
    text.vformat(format, arguments);
    return put_line(target, text.end_line());
}

}  // namespace

bool zelt_output_open(const char* name, bool truncate, const char* copy_name) {
    if (!name || !*name)
        name = kDefaultResultFile;
    const std::lock_guard lock(result_mutex);
    zelt_output_target& target = result_target;
    // The second open stands before `&& opened`, so the copy is still tried when the primary has
    // failed, while the result stays false.
    bool opened = ensure_open(target.primary, name, truncate);
    if (!copy_name)
        target.secondary.reset();
    else if (!zelt::_rt::equals_ignore_case(copy_name, name))
        opened = ensure_open(target.secondary, copy_name, /*truncate=*/true) && opened;
    // If the primary could not be opened, lines are now dropped instead of printed.
    target.to_console = false;
    settle_result_target();
    return opened;
}

void zelt_output_close() {
    const std::lock_guard lock(result_mutex);
    // The assignment destroys both file pointers, which closes the files, and turns the console
    // on.
    result_target = {true, nullptr, nullptr};
    settle_result_target();
}

bool zelt_output_write(const zelt_output_target* target, const char* format, ...) noexcept {
    std::va_list arguments;
    va_start(arguments, format);
    // `arguments` can be walked only once; `with_target` calls the lambda a single time on either
    // path.
    const bool written =
        with_target(target, [&](const auto& checked) { return write_line(checked, format, arguments); });
    va_end(arguments);
    return written;
}

bool zelt_output_takes_lines(const zelt_output_target* target) noexcept {
    // Without the lock the answer may be out of date by the time a line is written, so the write
    // functions test the target again.
    return target ? takes_lines(*target) : result_takes_lines.load(std::memory_order_acquire);
}

bool zelt_output_write_line(const zelt_output_target* target, std::string_view line) noexcept {
    return with_target(target, [&](const auto& checked) { return !takes_lines(checked) || put_line(checked, line); });
}

bool zelt_output_has_failed(const zelt_output_target* target) noexcept {
    return with_target(
        target, [](const auto& checked) { return has_failed(checked.primary) || has_failed(checked.secondary); });
}

std::unique_ptr<zelt_log_handler> zelt_log_handler_new(const char* path, const zelt_rotation_params* rotation,
                                                       zelt_logfile_options options) {
    auto handler = std::make_unique<zelt_log_handler>();
    if (!path) {
        handler->to_console = true;
        return handler;
    }
    // A handler appends, whatever the caller's options say.
    options.truncate = false;
    handler->primary = zelt_logfile_new(path, options);
    if (!handler->primary)
        return nullptr;
    if (rotation)
        zelt_logfile_set_rotation(*handler->primary, *rotation);
    return handler;
}

bool zelt_log_handler_write(const zelt_log_handler* handler, const char* format, ...) noexcept {
    if (!handler)
        return true;
    std::va_list arguments;
    va_start(arguments, format);
    const bool written = write_line(*handler, format, arguments);
    va_end(arguments);
    return written;
}

void zelt_log_handler_rotate(const zelt_log_handler* handler) {
    if (handler && handler->primary)
        zelt_logfile_rotate_now(*handler->primary);
}

std::int64_t zelt_log_handler_size(const zelt_log_handler* handler) {
    // A console handler has no file and so reports 0, while a file that is not open yet reports
    // -1.
    return handler && handler->primary ? zelt_logfile_size(*handler->primary) : 0;
}

bool zelt_log_handler_trylock(const zelt_log_handler* handler) {
    return handler && handler->primary && zelt_logfile_trylock(*handler->primary);
}

bool zelt_log_handler_unlock(const zelt_log_handler* handler) {
    return handler && handler->primary && zelt_logfile_unlock(*handler->primary);
}

zelt::Bytes ZELTLogHandlerExportViaIPC(const zelt_log_handler& handler) {
    // The layout is one byte of flags, then for each file a 16-bit length in host order and the
    // file's own record. A console handler without files is the single byte 0x80; a primary with a
    // 100-byte record makes 0x40 and 103 bytes in all.
    zelt::Bytes record(1, handler.to_console ? kToConsole : 0);
    const auto add = [&](const zelt_logfile_ptr& file, std::uint8_t flag) {
        if (!file)
            return;
        const zelt::Bytes file_record = zelt_logfile_export(*file);
        record[0] |= flag;
        zelt::_std::append_host_order(record, static_cast<std::uint16_t>(file_record.size()));
        zelt::append(record, file_record);
    };
    add(handler.primary, kHasPrimary);
    add(handler.secondary, kHasSecondary);
    return record;
}

std::unique_ptr<zelt_log_handler> ZELTLogHandlerImportViaIPC(zelt::ByteView record) {
    zelt::_std::HostRecordReader reader(record);
    const auto flags = reader.take<std::uint8_t>();
    const auto take = [&](zelt_logfile_ptr& file, std::uint8_t flag) {
        if (flags & flag)
            file = zelt_logfile_import(reader.take_bytes(reader.take<std::uint16_t>()));
        // True for a file that the flags do not announce; false only for one that is announced but
        // could not be imported.
        return file || !(flags & flag);
    };

    auto handler = std::make_unique<zelt_log_handler>();
    handler->to_console = flags & kToConsole;
    // The reader moves forward as it goes, so primary and secondary must be taken in the order in
    // which the export added them.
    if (!reader.is_intact() || !take(handler->primary, kHasPrimary) || !take(handler->secondary, kHasSecondary))
        return nullptr;
    return handler;
}
