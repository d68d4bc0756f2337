/*
 * Turns what happens to an entry into lines for a script, a result file and a running record. A
 * success goes to the running record if the process keeps one and to the result output otherwise,
 * while a failure goes to the result output in both cases. The per-file output, where set, is
 * offered both. setup() must be done before the first write: the writers take no lock and only
 * read what it stored.
 */
#include "operation/remove/initiator/output_listener.h"

#include <chrono>
#include <optional>
#include <utility>

#include "operation/remove/initiator/file.h"
#include "operation/remove/interaction/result_line.h"
#include "product/services/system.h"
#include "runtime/core/date_time.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/local_time.h"
#include "runtime/core/std/log_files/output.h"

namespace _kiv::driver::remove::initiator {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::initiator::KivdiRemoveOutputListenerImpl";

// Either trait is enough to keep an entry out of the deleted, completed and failure records alike.
bool has_line(const KivdriFile& file) noexcept {
    return !file.get_traits().entering_directory && !file.get_traits().leaving_directory;
}

}  // namespace

void KivdiRemoveOutputListenerImpl::setup(Settings settings) {
    running_record_ = _rt::KivSystem::get_system_output_handler(kRemoveType);
    // write_completed() picks one of the two, so a result output given next to a running record
    // would miss every success.
    if (running_record_ && settings.result_output)
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    settings_ = std::move(settings);
}

void KivdiRemoveOutputListenerImpl::write_target(std::uint32_t target_index, const std::string& path) {
    const std::string shown = interaction::printable(path);
    // A lone target goes without its number: "TARGET /data/a". With two or more, index 1 gives
    // "TARGET1 /data/a". write_line() draws the same limit.
    if (settings_.target_count < 2)
        zelt_log_handler_write(settings_.parameter_output, "TARGET %s", shown.c_str());
    else
        zelt_log_handler_write(settings_.parameter_output, "TARGET%u %s", target_index, shown.c_str());
}

void KivdiRemoveOutputListenerImpl::write_options(const RemoveOptions& options) {
    const std::pair<const char*, bool> switches[] = {{"force", options.force},
                                                     {"recursive", options.recursive},
                                                     {"del_empty_dir", options.del_empty_dir},
                                                     {"prompt_every", options.prompt_every},
                                                     {"prompt_once", options.prompt_once}};
    for (const auto& [name, on] : switches)
        zelt_log_handler_write(settings_.parameter_output, "OPT %s %s", name, on ? "yes" : "no");
}

void KivdiRemoveOutputListenerImpl::write_deleted(const KivdriFile& file) {
    // Goes to the running record alone. The same entry can get a second line there, of kind "FR",
    // when it completes.
    if (has_line(file))
        write_running_record(file, "FileDeleted[FR]");
}

void KivdiRemoveOutputListenerImpl::write_completed(const KivdriFile& file) {
    if (!has_line(file))
        return;
    if (settings_.per_file_output)
        write_line(settings_.per_file_output, file, "OK", reason::kNone);
    // A completed entry whose outcome is not deleted gets no line in the running record, and none
    // in the result output instead.
    if (running_record_)
        write_running_record(file, "FR");
    else
        write_line(settings_.result_output, file, "OK", reason::kNone);
}

void KivdiRemoveOutputListenerImpl::write_rejected(const KivdriFile& file, Reason reason) {
    // A rejection whose reason is no error counts as "OK", with the reason still on the line;
    // write_error() says "NG" whatever the reason.
    write_failure(file, reason::is_error(reason) ? "NG" : "OK", reason);
}

void KivdiRemoveOutputListenerImpl::write_error(const KivdriFile& file, Reason reason) {
    write_failure(file, "NG", reason);
}

void KivdiRemoveOutputListenerImpl::write_failure(const KivdriFile& file, const char* status, Reason reason) const {
    if (!has_line(file))
        return;
    if (settings_.per_file_output)
        write_line(settings_.per_file_output, file, status, reason);
    // Written even where a running record is kept. setup() has then made sure that this output is
    // null, which stands for the process's result file.
    write_line(settings_.result_output, file, status, reason);
}

void KivdiRemoveOutputListenerImpl::write_line(const zelt_output_target* output, const KivdriFile& file,
                                               const char* status, Reason reason) const {
    // A line that goes nowhere is not made: the side that holds the files keeps no result file unless asked to.
    if (!zelt_output_takes_lines(output))
        return;
    const auto target = settings_.target_count < 2 ? std::nullopt : std::optional(file.get_target_index());
    const interaction::ResultLine line(status, reason, "FR", file.get_file_id(), target, file.get_path());
    zelt_output_write_line(output, line.text());
}

void KivdiRemoveOutputListenerImpl::write_running_record(const KivdriFile& file, const char* kind) const {
    if (!running_record_ || !file.get_outcome().deleted)
        return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Both parts come from one reading of the clock, so they belong together. At 12.000042 s the
    // second is 12 and the fraction 42, which the format pads to "000042".
    const auto second = std::chrono::floor<std::chrono::seconds>(now);
    const long long fraction = std::chrono::floor<std::chrono::microseconds>(now - second).count();
    // Without a local time the record is dropped.
    if (const auto local = zelt_localtime(second.count()))
        zelt_log_handler_write(running_record_, "%s.%06lld %s %s %s %s",
                               zelt::_rt::ZeltDateTime::format_tm(*local).c_str(), fraction,
                               settings_.foreign_address.c_str(), interaction::printable(settings_.user).c_str(), kind,
                               interaction::printable(file.get_path()).c_str());
}

}  // namespace _kiv::driver::remove::initiator
