#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "operation/remove/driver/manager.h"
#include "operation/remove/initiator/event_listener.h"
#include "operation/remove/initiator/file.h"
#include "operation/remove/initiator/output_listener.h"
#include "runtime/core/cache_line.h"

namespace _kiv::driver::remove::initiator {

class KivdriTarget;

/// The hub of the initiator's three runners. Every step of an entry goes through one of its notifications, which sets
/// the state, writes the records and raises the event.
class KivdriManager final : public KivdrManager {
public:
    /// Found and not yet finished. It bounds the memory of a remove, whatever the tree.
    static constexpr std::size_t kMaxLiveEntries = 10'000;

    KivdriManager();

    // The wiring.
    void setup(RemoveSession& session, const DriverSettings& settings, const KivdStringConverter& converter);
    void set_link(InitiatorLink& link);
    /// It is woken when entries have made room for more.
    void set_finder(zelt::Wakeup& finder) { files_.set_producer(&finder); }
    void set_event_listener(KivdriEventListener* listener) noexcept;

    /// Once the manager is loaded.
    InitiatorLink& get_link() const noexcept { return *link_; }
    /// Whether the peer takes a request that comes with a reason for what it is.
    bool can_reject_files() const noexcept { return can_reject_files_; }

    void register_target(const KivdriTarget& target);
    util::KivuSequenceGenerator& get_file_ids() noexcept { return file_ids_; }
    /// False while too many entries are under way. An ended entry that the map lets go of meanwhile is handed to
    /// `spare`, for the finder to make its next entry in; what `spare` held before is released.
    [[nodiscard]] bool add_file(const FilePointer& file, FilePointer& spare) {
        return files_.insert(file->get_file_id(), file, spare) == decltype(files_)::Insertion::kInserted;
    }
    /// Null for an entry that is not under way.
    FilePointer find_file(FileId file_id) const { return files_.find(file_id); }
    /// Appends the entry under the id of each item, or null, with one look into the map for all. Those that
    /// `completes(item, entry)` says the item completes leave the map in the same look, which is all that
    /// `notify_file_completed` leaves to do.
    template <class Items, class Projection, class Completes>
    void find_files(const Items& items, std::vector<FilePointer>& into, Projection id_of, Completes completes) {
        files_.find_all(items, into, id_of, completes);
    }
    /// Hands back the completed entries that `find_files` has taken out, once done with them, for the finder's thread
    /// to release; and leaves `files` empty. Released anywhere else, they would be freed away from the thread that
    /// allocates them.
    void release_files(std::vector<FilePointer>& files) { files_.release_all(files); }

    void notify_file_waiting(KivdriFile& file);
    void notify_file_confirming(KivdriFile& file);
    void notify_file_accepted(KivdriFile& file);
    void notify_file_deleting(KivdriFile& file);
    void notify_file_deleted(KivdriFile& file);
    void notify_file_notifying(KivdriFile& file);
    // These end the entry. The caller keeps it alive meanwhile.
    /// All but taking it out of the map, which `find_files` has done.
    void notify_file_completed(KivdriFile& file);
    void notify_file_rejected(KivdriFile& file, Reason reason);
    void notify_file_error(KivdriFile& file, Reason reason);

private:
    KivdriEventListener& get_event_listener() const noexcept override { return *event_listener_; }
    void end(KivdriFile& file, FileState state, Reason reason);

    // The map changes for every entry in two threads, the ids in the finder's, and every thread reads what follows
    // them for every entry: each of the three groups has cache lines of its own.
    KivdOperationFileMap<KivdriFile> files_{kMaxLiveEntries};
    alignas(zelt::kCacheLineSize) KivdOperationFileSequenceGenerator file_ids_;

    alignas(zelt::kCacheLineSize) InitiatorLink* link_ = nullptr;
    bool can_reject_files_ = false;
    KivdriEventListenerImpl logging_listener_;
    std::atomic<KivdriEventListener*> event_listener_ = &logging_listener_;
    KivdiRemoveOutputListenerImpl output_;
};

}  // namespace _kiv::driver::remove::initiator
