#include "operation/remove/initiator/file_remover.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "operation/remove/driver/offer.h"
#include "operation/remove/initiator/file_requester.h"
#include "operation/remove/initiator/manager.h"
#include "operation/remove/initiator/tree/site.h"
#include "operation/remove/initiator/tree/unlinker.h"
#include "runtime/core/cache_line.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::remove::initiator {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSource[] = "_kiv::driver::remove::initiator::KivdriFileRemover";
constexpr KivdRunner::Module kModule{kSource, 2, "You have a security error during removing files or directories"};

/// Hundreds of entries on a fast file system, and a few on a slow one: no outcome waits long to be told. While accepted
/// entries wait, each step that runs out of time may last twice as long as the one before, up to the longest, so that
/// the requester is woken once for more of them.
constexpr std::chrono::milliseconds kFirstStepDuration{2};
constexpr std::chrono::milliseconds kLongestStepDuration{8};
/// Removed between two looks at the clock, which costs as much as all that a removal does besides its system call.
constexpr std::size_t kEntriesPerClockRead = 8;
/// Taken at once from the requester, so that its queue is locked once for many entries.
constexpr std::size_t kEntriesPerTake = 256;

Reason reason_for(AccessStatus access) noexcept {
    switch (access) {
    case AccessStatus::kGranted: return reason::kNone;
    case AccessStatus::kOutsideRoots: return reason::kFileSkipped;
    case AccessStatus::kDenied: return reason::kPermissionDenied;
    }
    return reason::kUnexpectedError;
}

/// Logs why a removal failed, since the reason that travels says less.
Reason report_failure(const std::string& path, int error) {
    zelt::_rt::report_exception(
        kSource, zelt::_rt::ZeltStdException(kSource, interaction::printable(path), zelt::_rt::ErrorCode{error}));
    if (error == EACCES || error == EPERM || error == EROFS)
        return reason::kPermissionDenied;
    return error == ENOENT ? reason::kFileNotFound : reason::kUnexpectedError;
}

/// Asks for the memory of an entry that the thread of the peer's answers has written last, and whose lines therefore
/// lie on another processor. Asked for while the entry before it is removed, they arrive during that system call,
/// where the first look at the entry would otherwise wait for them.
void fetch_ahead(const KivdriFile& file) noexcept {
    const auto* const first = reinterpret_cast<const char*>(&file);
    for (const char* line = first; line < first + sizeof file; line += zelt::kCacheLineSize)
        __builtin_prefetch(line, 1);
    __builtin_prefetch(first + sizeof file - 1, 1);
}

/// The way to a directory can lead through what it held, as in "d/sub/..", and so go before it does.
bool is_still_there(const Directory& directory) {
    const zelt::Descriptor found = open_without_links(directory.get_real_path(), O_PATH);
    return found && identity_of(found.get()) == directory.identity;
}

/// Whether nothing at all is where the directory was, rather than another one in its place.
bool has_gone(const Directory& directory) {
    return !open_without_links(directory.get_real_path(), O_PATH) && is_gone(errno);
}

}  // namespace

KivdriFileRemover::KivdriFileRemover(KivdriManager& manager)
    : KivdRunner(manager, kModule), manager_(manager), step_duration_(kFirstStepDuration) {}

PerformCode KivdriFileRemover::step() {
    const bool nothing_follows = requester_->is_request_stream_stopped();
    if (!has_accepted())
        return nothing_follows ? finish() : PerformCode::kIdle;

    Unlinker unlinker;
    const Clock::time_point deadline = Clock::now() + step_duration_;
    for (std::size_t removed = 1;; ++removed) {
        remove_file(take_accepted(), unlinker);
        if (is_aborted())
            break;
        if (!has_accepted()) {
            // Caught up: the next ones are told of soon again.
            step_duration_ = kFirstStepDuration;
            break;
        }
        if (removed % kEntriesPerClockRead == 0 && Clock::now() >= deadline) {
            // More wait than a step takes: the next ones are told of in a larger batch.
            step_duration_ = std::min(2 * step_duration_, Clock::duration{kLongestStepDuration});
            break;
        }
    }

    requester_->offer_removed(removed_);
    return PerformCode::kProgress;
}

bool KivdriFileRemover::has_accepted() {
    if (next_accepted_ == accepted_.size()) {
        next_accepted_ = 0;
        requester_->take_accepted(accepted_, kEntriesPerTake);
    }
    return next_accepted_ < accepted_.size();
}

FilePointer KivdriFileRemover::take_accepted() {
    FilePointer file = std::move(accepted_[next_accepted_++]);
    // The next one arrives while this one is removed.
    if (next_accepted_ < accepted_.size())
        fetch_ahead(*accepted_[next_accepted_]);
    return file;
}

void KivdriFileRemover::remove_file(FilePointer file, Unlinker& unlinker) {
    manager_.notify_file_deleting(*file);
    if (const Reason failure = remove_entry(*file, unlinker); failure != reason::kNone)
        return fail_file(*file, failure);
    manager_.notify_file_deleted(*file);
    removed_.push_back(std::move(file));
}

Reason KivdriFileRemover::remove_entry(KivdriFile& file, Unlinker& unlinker) {
    const Place& place = file.get_place();
    if (file.get_refusal() != reason::kNone) {
        if (file.get_refusal() == reason::kFileNotFound && !manager_.get_properties().is_no_diskio())
            remove_emptied_parents(file, unlinker);
        return file.get_refusal();
    }
    if (place.access != AccessStatus::kGranted)
        return reason_for(place.access);

    if (file.removes_nothing())
        return reason::kNone;
    if (manager_.get_properties().is_no_diskio()) {
        file.set_outcome({.deleted = true});
        return reason::kNone;
    }

    const EntryTraits& traits = file.get_traits();
    const int error =
        unlinker.unlink(place, traits.directory ? Unlinker::Kind::kEmptyDirectory : Unlinker::Kind::kNonDirectory);
    if (traits.leaving_directory && (error == ENOTEMPTY || error == EEXIST)) {
        zelt_log_info(kSource, "Directory was not removed since it is not empty (%s).",
                      interaction::printable(file.get_path()).c_str());
        return reason::kNone;
    }
    if (error != 0) {
        const Reason failure = report_failure(file.get_path(), error);
        // Gone from its directory before its turn, it has left the directories above as empty as its removal would;
        // so has its directory when that went with all it held, as when another target held it too.
        if (error == ENOENT && (unlinker.is_in(place.parent.get()) || has_gone(*place.parent)))
            remove_emptied_parents(file, unlinker);
        return failure;
    }

    file.set_outcome({.deleted = true, .parent_deleted = remove_emptied_parents(file, unlinker)});
    return reason::kNone;
}

bool KivdriFileRemover::remove_emptied_parents(const KivdriFile& file, Unlinker& unlinker) {
    const Directory* directory = file.get_place().parent.get();
    for (std::uint32_t level = 0; level < file.get_finished_ancestors(); ++level) {
        const Place& place = directory->place;
        // A directory that someone else has removed meanwhile leaves nothing to do, and nothing to complain of.
        const int error = unlinker.unlink(place, Unlinker::Kind::kEmptyDirectory);
        if (error != 0 && (error != ENOENT || is_still_there(*directory))) {
            if (!directory->holds_leftover) {
                const bool granted = place.access == AccessStatus::kGranted;
                fail_directory(file, *directory,
                               granted ? report_failure(directory->get_path(), error) : reason_for(place.access));
            }
            return false;
        }
        directory = place.parent.get();
    }
    return file.get_finished_ancestors() != 0;
}

void KivdriFileRemover::fail_file(KivdriFile& file, Reason reason) {
    InitiatorLink& link = manager_.get_link();
    offer_until_taken(
        kSource, manager_, [&] { return link.offer_file_notification(file, reason); },
        [&] { link.wait_for_notification_room(); });
    manager_.notify_file_error(file, reason);
}

void KivdriFileRemover::fail_directory(const KivdriFile& last_entry, const Directory& directory, Reason reason) {
    // An older peer can be told only by ending the operation.
    if (!manager_.can_reject_files()) {
        abort_with_reason(reason);
        return;
    }
    KivdriFile entry(last_entry.get_target_index(), manager_.get_file_ids().next(), directory.get_path(),
                     directory.get_prefix(), kListedDirectory, directory.place);
    requester_->reject_file(entry, reason);
}

}  // namespace _kiv::driver::remove::initiator
