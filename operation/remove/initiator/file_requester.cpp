#include "operation/remove/initiator/file_requester.h"

#include "operation/remove/driver/offer.h"
#include "operation/remove/initiator/manager.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::initiator {
namespace {

constexpr char kSource[] = "_kiv::driver::remove::initiator::KivdriFileRequester";
constexpr KivdRunner::Module kModule{kSource, KivdriFileRequester::kModuleNumber,
                                     "You have a security error during requesting deletion of files or directories"};

/// Of each stream, so that neither keeps the other waiting.
constexpr std::size_t kEntriesPerStep = 512;

}  // namespace

KivdriFileRequester::KivdriFileRequester(KivdriManager& manager)
    : KivdRunner(manager, kModule), manager_(manager), block_size_(kSource) {}

void KivdriFileRequester::connect(const KivdModuleState& finder, const KivdModuleState& remover) noexcept {
    finder_state_ = &finder;
    remover_state_ = &remover;
}

void KivdriFileRequester::offer_found(std::vector<FilePointer>& files) {
    found_.offer_all(files);
}

void KivdriFileRequester::offer_removed(std::vector<FilePointer>& files) {
    removed_.offer_all(files);
    // Also for none: the remover tells of failures itself, and leaves their bundle open.
    wake();
}

PerformCode KivdriFileRequester::step() {
    // Read before the queues: a module fills them before it stops.
    const bool finder_stopped = finder_state_->is_run_state_stopped();
    const bool remover_stopped = remover_state_->is_run_state_stopped();

    InitiatorLink& link = manager_.get_link();
    const bool requested = drain(found_, &KivdriFileRequester::request_files);
    const bool notified = drain(removed_, &KivdriFileRequester::notify_files);
    if (!requested)
        link.flush_file_requests();
    if (!notified)
        link.flush_file_notifications();

    if (!requested && finder_stopped && open_requests_ == 0 && !request_stream_stopped_.exchange(true))
        manager_.wake_runners();
    if (requested || notified) {
        block_size_.apply(link);
        return PerformCode::kProgress;
    }
    // The others also stop when the operation is aborted, which is no reason to tell the peer that all is done.
    if (!remover_stopped || open_notifications_ != 0 || is_aborted())
        return PerformCode::kIdle;

    if (manager_.get_timeout_monitor_support())
        link.end_streams(/*wait=*/true);
    return finish();
}

void KivdriFileRequester::on_finished_unannounced() {
    manager_.get_link().finish();
}

bool KivdriFileRequester::drain(Handover& handover, void (KivdriFileRequester::*send)()) {
    if (handover.take(batch_, kEntriesPerStep) == 0)
        return false;
    const zelt::ScopeExit clear([this] {
        batch_.clear();
        offers_.clear();
    });
    (this->*send)();
    return true;
}

void KivdriFileRequester::request_files() {
    // An older peer is asked all the same, and hears the reason from the remover.
    const bool can_reject = manager_.can_reject_files();
    std::size_t asked = 0;
    for (const FilePointer& file : batch_) {
        const Reason refusal = can_reject ? file->get_refusal() : reason::kNone;
        if (refusal == reason::kNone) {
            ++asked;
            manager_.notify_file_confirming(*file);
        }
        offers_.push_back({file.get(), refusal});
    }
    // Before any of them can be answered.
    open_requests_ += asked;
    offer_requests(offers_);
    for (std::size_t i = 0; i < batch_.size(); ++i) {
        if (offers_[i].reason != reason::kNone)
            manager_.notify_file_rejected(*batch_[i], offers_[i].reason);
    }
}

void KivdriFileRequester::reject_file(KivdriFile& file, Reason reason) {
    const InitiatorLink::FileOffer offer{&file, reason};
    offer_requests({&offer, 1});
    manager_.notify_file_rejected(file, reason);
}

void KivdriFileRequester::offer_requests(std::span<const InitiatorLink::FileOffer> offers) {
    InitiatorLink& link = manager_.get_link();
    offer_until_taken(
        kSource, manager_, offers, [&](auto rest) { return link.offer_file_requests(rest); },
        [&] { link.wait_for_request_room(); });
}

void KivdriFileRequester::notify_files() {
    for (const FilePointer& file : batch_) {
        manager_.notify_file_notifying(*file);
        offers_.push_back({file.get(), reason::kNone});
    }
    // Before any of them can be answered.
    open_notifications_ += batch_.size();

    InitiatorLink& link = manager_.get_link();
    offer_until_taken(
        kSource, manager_, std::span<const InitiatorLink::FileOffer>(offers_),
        [&](auto rest) { return link.offer_file_notifications(rest); }, [&] { link.wait_for_notification_room(); });
}

KivdriFileRequester::Answered KivdriFileRequester::take_answered() {
    {
        const zelt::ScopeExit clear([this] {
            answers_.clear();
            answered_files_.clear();
            completed_.clear();
        });
        // A second answer for an entry that an earlier one completes finds it gone, as it would find it ended.
        manager_.find_files(answers_, answered_files_, &Answer::file_id, &KivdriFileRequester::completes);
        for (std::size_t i = 0; i < answers_.size(); ++i)
            apply(answers_[i], std::move(answered_files_[i]));
        manager_.release_files(completed_);
    }

    if (const std::size_t count = newly_accepted_.size(); count != 0) {
        accepted_.offer_all(newly_accepted_);
        answered_.accepted = true;
        // Only now: with no request open and none accepted, the remover would take its work for done.
        if ((open_requests_ -= count) == 0)
            answered_.settled = true;
    }
    return std::exchange(answered_, {});
}

void KivdriFileRequester::apply(const Answer& answer, FilePointer file) {
    const auto [file_id, reason] = answer;
    const FileState state = file ? file->get_file_state() : FileState::kError;
    const bool to_request = state == FileState::kConfirming;
    if (!to_request && state != FileState::kNotifying) {
        zelt_log_error(kSource, "Notifying a response of file was failed (%u, %u).", file_id, reason);
        throw KivdException(kSource);
    }

    if (reason == reason::kFileMapFull) {
        zelt_log_info(kSource, "File fail to request (%u).", file_id);
        return;
    }
    if (reason != reason::kNone) {
        manager_.notify_file_rejected(*file, reason);
        if (reason::is_error(reason))
            abort_with_reason(reason);
    } else if (to_request) {
        manager_.notify_file_accepted(*file);
        newly_accepted_.push_back(std::move(file));
        return;
    } else {
        manager_.notify_file_completed(*file);
        completed_.push_back(std::move(file));
    }

    if (--(to_request ? open_requests_ : open_notifications_) == 0)
        answered_.settled = true;
}

}  // namespace _kiv::driver::remove::initiator
