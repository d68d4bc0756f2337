#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "operation/remove/driver/manager.h"
#include "operation/remove/interaction/confirmation.h"
#include "operation/remove/responder/event_listener.h"
#include "operation/remove/responder/output_listener.h"

namespace _kiv::driver::remove::responder {

/// An entry that lies on the peer's host.
using KivdrrFile = KivdrFile;
using FilePointer = std::shared_ptr<KivdrrFile>;

/// The hub of the responder's runners. Every step of an entry goes through it, and it sets the state, writes the
/// result record and raises the event.
class KivdrrManager final : public KivdrManager {
public:
    using ConfirmationHandler = interaction::KivdrRemoveConfirmationEventHandler;

    KivdrrManager();

    // The wiring. Null brings back the default.
    void setup(RemoveSession& session, const DriverSettings& settings, const KivdStringConverter& converter);
    void set_link(ResponderLink& link);
    void set_event_listener(KivdrrEventListener* listener) noexcept;
    void set_output_listener(KivdrRemoveOutputListener* listener) noexcept;
    void set_confirmation_handler(ConfirmationHandler* handler) noexcept;

    /// Once the manager is loaded.
    ResponderLink& get_link() const noexcept { return *link_; }
    /// Answers in order, waiting for room, so it is for the runners only. Throws `KivdException` when the operation
    /// ends first.
    void answer_files(std::span<const ResponderLink::FileAnswer> answers);

    using Insertion = KivdOperationFileMap<KivdrrFile>::Insertion;
    struct Creation {
        Insertion outcome;
        FilePointer file;  ///< Null unless inserted.
    };

    /// Refuses an id that is under way already and, while too many entries are, every other. From one thread at a
    /// time, the one that reads the peer's requests.
    [[nodiscard]] Creation create_file(std::uint32_t source_index, FileId file_id, std::string_view path,
                                       EntryTraits traits);
    /// Appends the entry under the id of each item, or null for an unknown one, with one look into the map for all.
    template <class Items, class Projection>
    void find_files(const Items& items, std::vector<FilePointer>& into, Projection id_of) {
        files_.find_all(items, into, id_of, [](const auto&, const KivdrrFile&) { return false; });
    }

    void on_file_confirming(KivdrrFile& file);
    void on_file_accepted(KivdrrFile& file);
    void on_file_notifying(KivdrrFile& file);
    // These end the entry. The caller keeps it alive meanwhile, and has its line, which waits among `lines`, written
    // by `write_lines`.
    /// All but taking it out of the map, which `release_files` does for many at once; until then a notification for it
    /// finds it ended.
    void on_file_completed(KivdrrFile& file, ResultLines& lines);
    void on_file_failed(KivdrrFile& file, Reason reason, ResultLines& lines);
    void on_file_error(KivdrrFile& file, Reason reason, ResultLines& lines);
    /// Writes the lines that wait there, with one call. Aborts the operation when the result file has lost one.
    void write_lines(ResultLines& lines);
    /// Takes completed entries out of the map, under one lock.
    void release_files(std::span<const FileId> file_ids) { files_.remove_all(file_ids); }

    /// A target that found no room in the first request, before it is offered.
    void add_target(std::string target);

    /// Asks the user, for as long as that takes. Once the run is ending nobody is asked, and the answer is no.
    bool confirm(const KivdrrFile& file);
    /// Whether the run has begun to end: also while its abort is under way, or has yet to follow a lost record or a
    /// signal. An answer that comes then is no answer at all.
    bool is_ending() const;

private:
    using Files = KivdOperationFileMap<KivdrrFile>;

    KivdrrEventListener& get_event_listener() const noexcept override { return *event_listener_; }
    void on_peer_failed(Reason reason) override;
    void on_all_stopped() override;
    void end(KivdrrFile& file, FileState state, Reason reason);
    /// For a line that has not been written: aborts the operation if the result file has lost it. A lost line fails
    /// its own write, and every later one fails too.
    void stop_if_record_lost();
    bool is_record_lost() const;
    /// Names the target of an entry that the peer has refused to touch, which has no line in the record.
    void report_refused(const KivdrrFile& file);

    ResponderLink* link_ = nullptr;
    Files files_{Files::kMaxFiles};
    /// An ended entry that the map has let go of, for `create_file` to make the next one in.
    FilePointer spare_;

    /// Every target that has been sent, by its number. The runners that end entries read them while the supplier adds.
    std::mutex targets_mutex_;
    std::vector<std::string> targets_;
    /// What has been named as refused, so that each is named once: by the target's number, the path below the target
    /// or nothing for the target itself, and whether it is a directory.
    std::set<std::tuple<std::uint32_t, std::string, bool>> refused_;

    KivdrrEventListenerImpl logging_listener_;
    KivdrRemoveOutputListenerImpl result_file_;
    std::atomic<KivdrrEventListener*> event_listener_ = &logging_listener_;
    std::atomic<KivdrRemoveOutputListener*> output_listener_ = &result_file_;
    std::atomic<ConfirmationHandler*> confirmation_handler_;
};

}  // namespace _kiv::driver::remove::responder
