/*
 * Creates record contexts and opens the file or console that a run's result lines go to. With
 * multi-running, creation reserves an ID through a lock file and applies the output switch, and
 * the record file is named after that ID. Without it, commands that name the same result file
 * share one open handle. Creation comes first, and opening the record is a separate step that sets
 * the handle.
 */
#include "api/spi/record_context.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "product/services/exception.h"
#include "product/services/util/unique_file_generator.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "runtime/io/file.h"

namespace kiv::_spi {
namespace {

using zelt::_rt::equals_ignore_case;
using zelt::io::ZeltFile;
using zelt::io::ZeltIOException;

constexpr char kSource[] = "kiv::_spi::KivRecordContextImpl";
constexpr char kUtilitySource[] = "kiv::_spi::KivSpiUtility";

constexpr int kLockAttempts = 10;
/// An ID holds the time, so waiting is what makes the next one differ.
constexpr std::chrono::milliseconds kLockRetryDelay{16};

/// The result file on `path`, emptied when no command of the process has it open yet. Commands that name the same
/// file share it, so that none empties it under another; one that names another file keeps to that one.
std::shared_ptr<zelt_log_handler> shared_result_file(const std::string& path) {
    static std::mutex mutex;
    // Weak entries leave ownership to the contexts, so the file is released with the last context
    // that uses it.
    static std::map<std::string, std::weak_ptr<zelt_log_handler>> files;
    const std::lock_guard lock(mutex);
    std::erase_if(files, [](const auto& entry) { return entry.second.expired(); });
    // The lookup adds an empty entry for a new path. If opening fails below, that entry counts as
    // expired and the next call removes it.
    if (auto file = files[path].lock())
        return file;

    auto file = std::make_shared<zelt_log_handler>();
    // The lock is held from the lookup to the insertion, so two threads cannot both find the file
    // missing and truncate it twice.
    file->primary = zelt_logfile_new(path, {.truncate = true, .record = true});
    if (!file->primary)
        return nullptr;
    files[path] = file;
    return file;
}

std::string reserve_id(const std::string& directory) {
    // Each failed attempt is followed by a pause, the last one too, so giving up takes 10 times 16
    // ms, at least 160 ms.
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        std::string id =
            _kiv::util::KivuUniqueFileGenerator::generate({.directory = directory,
                                                           .prefix = "kiv.mr.",
                                                           .description = "multi-running recording context",
                                                           .lock = true});
        if (!id.empty())
            return id;
        std::this_thread::sleep_for(kLockRetryDelay);
    }
    zelt::_rt::throw_internal_error<_kiv::_rt::KivException>(
        kSource,
        "Locking for recording on multi-running was failed. "
        "You could not create a lock file after tries in 10 times (at=" +
            directory + ").");
}

void apply_switch(KivRecordSettings& settings) {
    const std::string& letters = settings.output_switch;
    // An empty switch and `THRU` leave the flags as the settings gave them.
    if (letters.empty() || equals_ignore_case(letters, "THRU"))
        return;
    const auto selects = [&](char letter) {
        return equals_ignore_case(letters, "FULL") || letters.find(letter) != std::string::npos;
    };
    // All three flags are overwritten: `AR` turns application statistics on, transport statistics
    // off and keeps the running record. Without an R the running record is off, unless the switch
    // is `FULL`. The single letters must be capitals, the words need not be.
    settings.application_statistics = selects('A');
    settings.transport_statistics = selects('T');
    settings.running_record_off = !selects('R');
}

}  // namespace

std::unique_ptr<KivRecordContextImpl> KivRecordContextImpl::create(KivRecordSettings settings) {
    return zelt::_rt::translate_bad_alloc(kSource, [&] {
        std::string id;
        if (settings.multi_run) {
            id = reserve_id(settings.directory);
            apply_switch(settings);
        } else {
            // The switch has no effect without multi-running, so `get_switch` must not report one.
            settings.output_switch.clear();
        }
        return std::make_unique<KivRecordContextImpl>(std::move(settings), std::move(id));
    });
}

std::unique_ptr<KivRecordContextImpl> KivRecordContextImpl::create_default(KivRecordSettings settings) {
    settings.multi_run = false;
    return create(std::move(settings));
}

std::string KivRecordContextImpl::record_output_path() const {
    // The order matters: a record that is off gives an empty path even with multi-running.
    if (is_running_record_off())
        return {};
    if (!is_enabled())
        return kDefaultResultFile;

    // An ID `x7` gives `x7.out`, in the working directory if none is set.
    std::string name = id_ + ".out";
    if (get_directory().empty())
        return name;
    const ZeltFile directory(get_directory());
    if (!directory.exists() && !ZeltFile(directory.get_absolute_path()).mkdirs())
        throw ZeltIOException(kUtilitySource,
                              "Creating a parent directory for multi-running recording context was failed.");
    return ZeltFile(get_directory(), name).get_path();
}

void KivRecordContextImpl::open_running_record() {
    const std::string path = record_output_path();
    // The configured output path counts only when the running record is off; otherwise the path
    // just computed is used.
    const std::string& result_file = path.empty() ? get_output_path() : path;
    if (!path.empty() && is_enabled()) {
        open_record(path);
    } else if (record_) {
        // Another command of this context has opened the same file.
    } else if (result_file.empty()) {
        // With neither a record nor an output path, the lines go to the console.
        record_ = std::make_shared<zelt_log_handler>();
        record_->to_console = true;
    } else {
        // Whoever reads the record trusts it, so a run that could not keep one must not begin.
        record_ = shared_result_file(result_file);
        if (!record_)
            throw ZeltIOException(kSource, "The record " + result_file + " could not be opened.");
    }

    // The letters printed come from the flags now in force, not from the switch as it was given.
    if (is_enabled())
        zelt_log_plain(kUtilitySource, "Recording on multi-running is configured (ID=%s, dir=%s, out=%s%s%s).",
                       id_.c_str(), get_directory().c_str(), is_application_statistics_on() ? "A" : "",
                       is_transport_statistics_on() ? "T" : "", is_running_record_off() ? "" : "R");
}

void KivRecordContextImpl::open_record(const std::string& path) {
    if (path.empty())
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    // A context opens one record only, so a second call throws and the handle already in use
    // stays.
    if (record_)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    record_ = zelt_log_handler_new(path.c_str(), nullptr, {.record = true});
    // `record_` is still null after a failure, so a later call may try another path.
    if (!record_)
        throw ZeltIOException(kSource, "The record " + path + " could not be opened.");
}

}  // namespace kiv::_spi
