#include "operation/remove/responder/manager.h"

#include <utility>

#include "operation/endpoints/utility.h"
#include "operation/remove/driver/offer.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/log_files/output.h"

namespace _kiv::driver::remove::responder {
namespace {

using interaction::KivdrRemoveConfirmationEvent;
using interaction::KivdrRemoveConfirmationEventDefaultHandler;
using interaction::KivdrRemoveConfirmationEventResponse;

constexpr char kSource[] = "_kiv::driver::remove::responder::KivdrrManager";

ResultRecord record_of(const KivdrrFile& file, std::string_view status, Reason reason, ResultLines& lines) noexcept {
    return {.target_index = file.get_target_index(),
            .file_id = file.get_file_id(),
            .status = status,
            .reason = reason,
            .path = file.get_relative_path(),
            .entering_directory = file.get_traits().entering_directory,
            .leaving_directory = file.get_traits().leaving_directory,
            .lines = &lines};
}

}  // namespace

KivdrrManager::KivdrrManager() : KivdrManager({kSource, "responder"}) {
    set_confirmation_handler(nullptr);
}

void KivdrrManager::setup(RemoveSession& session, const DriverSettings& settings,
                          const KivdStringConverter& converter) {
    KivdrManager::setup(session, settings, converter);
    result_file_.configure(get_properties().get_target_count(), get_properties().get_outlog_handler());
    const std::lock_guard lock(targets_mutex_);
    targets_ = get_properties().get_targets();
    refused_.clear();
}

void KivdrrManager::add_target(std::string target) {
    const std::lock_guard lock(targets_mutex_);
    targets_.push_back(std::move(target));
}

void KivdrrManager::set_link(ResponderLink& link) {
    link_ = &link;
    KivdrManager::set_link(link);
}

void KivdrrManager::set_event_listener(KivdrrEventListener* listener) noexcept {
    event_listener_ = listener ? listener : &logging_listener_;
}

void KivdrrManager::set_output_listener(KivdrRemoveOutputListener* listener) noexcept {
    output_listener_ = listener ? listener : &result_file_;
}

void KivdrrManager::set_confirmation_handler(ConfirmationHandler* handler) noexcept {
    confirmation_handler_ = handler ? handler : &KivdrRemoveConfirmationEventDefaultHandler::get_instance();
}

void KivdrrManager::answer_files(std::span<const ResponderLink::FileAnswer> answers) {
    offer_until_taken(
        kSource, *this, answers,
        [&](std::span<const ResponderLink::FileAnswer> rest) { return link_->offer_file_responses(rest); },
        [&] { link_->wait_while_responses_full(); });
}

KivdrrManager::Creation KivdrrManager::create_file(std::uint32_t source_index, FileId file_id, std::string_view path,
                                                   EntryTraits traits) {
    // Every entry would otherwise cost an allocation here and a release at the next insert; and the path, copied into
    // the room of the one before, one more of each where it is too long to be kept in the string itself.
    FilePointer file = std::exchange(spare_, nullptr);
    if (file && is_sole_holder(file))
        file->renew(source_index, file_id, path, traits);
    else
        file = std::make_shared<KivdrrFile>(source_index, file_id, std::string(path), traits);
    const Insertion outcome = files_.insert(file_id, file, spare_);
    return {outcome, outcome == Insertion::kInserted ? std::move(file) : nullptr};
}

void KivdrrManager::on_file_confirming(KivdrrFile& file) {
    file.set_file_state(FileState::kConfirming);
    get_event_listener().file_on_confirming(event_of(file));
}

void KivdrrManager::on_file_accepted(KivdrrFile& file) {
    file.set_file_state(FileState::kAccepted);
    get_event_listener().file_on_accepted(event_of(file));
}

void KivdrrManager::on_file_notifying(KivdrrFile& file) {
    file.set_file_state(FileState::kNotifying);
    get_event_listener().file_on_notifying(event_of(file));
}

void KivdrrManager::on_file_completed(KivdrrFile& file, ResultLines& lines) {
    file.set_file_state(FileState::kCompleted);
    count(file);
    if (!output_listener_.load()->write_completed(record_of(file, "OK", reason::kNone, lines)))
        stop_if_record_lost();
    get_event_listener().file_on_completed(event_of(file));
}

void KivdrrManager::on_file_failed(KivdrrFile& file, Reason reason, ResultLines& lines) {
    end(file, FileState::kRejected, reason);
    if (reason == reason::kFileSkipped)
        report_refused(file);
    else if (!output_listener_.load()->write_failed(
                 record_of(file, reason::is_error(reason) ? "NG" : "OK", reason, lines)))
        stop_if_record_lost();
    get_event_listener().file_on_rejected(event_of(file));
}

void KivdrrManager::on_file_error(KivdrrFile& file, Reason reason, ResultLines& lines) {
    end(file, FileState::kError, reason);
    if (reason == reason::kFileSkipped)
        report_refused(file);
    else if (!output_listener_.load()->write_error(record_of(file, "NG", reason, lines)))
        stop_if_record_lost();
    get_event_listener().file_on_error(event_of(file));
}

void KivdrrManager::report_refused(const KivdrrFile& file) {
    const std::string& path = file.get_relative_path();
    const bool is_directory = file.get_traits().directory;
    // A target's own entry has its last name, or "./" for a directory. Below a target that holds a root, the server
    // refuses what lies beside the root: a directory by its path, and anything else by that of the directory that
    // holds it, since it names no entry outside the roots.
    const bool is_target = !path.starts_with("./") || (path == "./" && is_directory);
    // The number comes from the peer.
    const std::uint32_t index = file.get_target_index();
    std::string target;
    {
        const std::lock_guard lock(targets_mutex_);
        // Entered and left, a directory is refused twice, and a directory's entries come one by one.
        if (!refused_.emplace(index, is_target ? "" : path, is_directory).second)
            return;
        target = index < targets_.size() ? targets_[index] : path;
    }
    const std::string shown_target = interaction::printable(target);
    if (is_target)
        zelt_log_info(kSource,
                      "The target %s was refused: it lies outside what the server lets you reach, or its path is too "
                      "long for the server.",
                      shown_target.c_str());
    else if (is_directory)
        zelt_log_info(kSource,
                      "The directory %s of the target %s was refused: it lies outside what the server lets you reach.",
                      interaction::printable(path).c_str(), shown_target.c_str());
    else
        zelt_log_info(kSource,
                      "Entries in %s of the target %s were refused: they lie outside what the server lets you reach, "
                      "and the server does not name them.",
                      interaction::printable(path).c_str(), shown_target.c_str());
}

void KivdrrManager::write_lines(ResultLines& lines) {
    if (!result_file_.write(lines))
        stop_if_record_lost();
}

void KivdrrManager::stop_if_record_lost() {
    // The record can no longer tell what becomes of further entries, so the peer may remove none of them.
    if (!is_aborted() && is_record_lost())
        abort(reason::kApplicationAborted);
}

bool KivdrrManager::is_record_lost() const {
    // A line that only the console has refused takes nothing from the record.
    return zelt_output_has_failed(get_properties().get_outlog_handler());
}

bool KivdrrManager::is_ending() const {
    // The thread that lost the record aborts only once it has said so, and the end point's loop sees a signal some
    // time after it came.
    return is_abort_begun() || !is_loaded() || is_record_lost() ||
           node::KivnEndPointUtility::abort_reason_for_signal() != reason::kNone;
}

void KivdrrManager::end(KivdrrFile& file, FileState state, Reason reason) {
    file.set_file_state(state, reason);
    count(file);
    files_.remove(file.get_file_id());
}

bool KivdrrManager::confirm(const KivdrrFile& file) {
    if (is_ending())
        return false;
    const EntryTraits& traits = file.get_traits();
    KivdrRemoveConfirmationEvent question;
    question.set_path(file.get_relative_path());
    question.set_directory(traits.directory);
    question.set_entering_directory(traits.entering_directory);
    question.set_leaving_directory(traits.leaving_directory);
    question.set_write_protected(traits.write_protected);
    question.set_cancellation([this] { return is_ending(); });

    if (const auto response = confirmation_handler_.load()->handle(question))
        return static_cast<const KivdrRemoveConfirmationEventResponse&>(*response).get_answer();
    zelt_log_info(kSource, "The response of confirmation about removing a file (%s was not found.",
                  interaction::printable(file.get_relative_path()).c_str());
    return false;
}

void KivdrrManager::on_peer_failed(Reason reason) {
    if (reason == reason::kFileNotFound)
        zelt_log_info(kSource, "File is not found at the counter site.");
    else if (reason == reason::kIsDirectory)
        zelt_log_info(kSource,
                      "File is directory at the counter site, but no options to remove directories is specified.");
}

void KivdrrManager::on_all_stopped() {
    // The peer has finished without a word on entries that it was allowed to remove.
    if (!is_aborted() && files_.size() != 0)
        abort(reason::kFileNotRemoved);
}

}  // namespace _kiv::driver::remove::responder
