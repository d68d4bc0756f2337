#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "operation/driver/runner.h"
#include "operation/remove/driver/block_size_notice.h"
#include "operation/remove/driver/session_link.h"
#include "operation/remove/initiator/file.h"

namespace _kiv::driver::remove::initiator {

class KivdriManager;

/// Talks to the peer about every entry: asks whether it may go, passes it to the remover if so, and tells the outcome.
class KivdriFileRequester final : public KivdRunner {
public:
    static constexpr std::uint8_t kModuleNumber = kFileRequesterModule;

    explicit KivdriFileRequester(KivdriManager& manager);

    void connect(const KivdModuleState& finder, const KivdModuleState& remover) noexcept;

    // From the finder and the remover. The offers take all the entries out of the vector.
    void offer_found(std::vector<FilePointer>& files);
    void offer_removed(std::vector<FilePointer>& files);
    /// Replaces what `into` holds with at most `limit` of the accepted entries, under one lock, and answers how many.
    std::size_t take_accepted(std::vector<FilePointer>& into, std::size_t limit) { return accepted_.take(into, limit); }
    /// Every entry has been asked about and answered, so that nothing more will be accepted.
    bool is_request_stream_stopped() const noexcept { return request_stream_stopped_; }
    /// Tells the peer of an entry that stays, without asking, and ends it. The peer must be one that understands.
    void reject_file(KivdriFile& file, Reason reason);

    // From the session's thread.
    /// The answer to a request, or to a notification. It waits for `take_answered`, with the others of its message.
    void on_file_response(FileId file_id, Reason reason) { answers_.push_back({file_id, reason}); }
    /// What the answers since the last call leave to do, for the wake-ups at the end of their message.
    struct Answered {
        bool accepted = false;  ///< The remover has entries to remove.
        bool settled = false;   ///< No request or no notification is left open, which may end a stream.
    };
    /// Works through the answers since the last call in order, with one look into the map for all of them, and hands
    /// the entries that they accept to the remover under one lock. Throws `KivdException` at an answer for which
    /// neither a request nor a notification is open; those before it count.
    Answered take_answered();
    void notify_block_size(std::uint32_t size) { block_size_.notify(size); }

private:
    using Handover = KivdOperationFileHandover<KivdriFile>;

    PerformCode step() override;
    void on_finished_unannounced() override;

    /// Has `send` tell the peer of the next entries of `handover`, which it finds in `batch_`, all in one offer.
    bool drain(Handover& handover, void (KivdriFileRequester::*send)());
    void request_files();
    void notify_files();
    void offer_requests(std::span<const InitiatorLink::FileOffer> offers);

    struct Answer {
        FileId file_id;
        Reason reason;
    };
    /// Whether the answer ends the entry as done: it accepts a notification.
    static bool completes(const Answer& answer, const KivdriFile& file) noexcept {
        return answer.reason == reason::kNone && file.get_file_state() == FileState::kNotifying;
    }
    /// The file is null when nothing is under way with the answer's id.
    void apply(const Answer& answer, FilePointer file);

    KivdriManager& manager_;
    const KivdModuleState* finder_state_ = nullptr;
    const KivdModuleState* remover_state_ = nullptr;

    Handover found_{&get_wakeup()};
    Handover accepted_;
    Handover removed_{&get_wakeup()};
    std::vector<FilePointer> batch_;
    std::vector<InitiatorLink::FileOffer> offers_;

    // Sent and not yet answered. Which of the two an entry is in, its state says.
    std::atomic<std::size_t> open_requests_ = 0;
    std::atomic<std::size_t> open_notifications_ = 0;
    std::atomic<bool> request_stream_stopped_ = false;
    /// The session's thread alone sets and takes them. The accepted entries still count as open requests.
    std::vector<Answer> answers_;
    std::vector<FilePointer> answered_files_;
    Answered answered_;
    std::vector<FilePointer> newly_accepted_;
    /// What the map held of the entries that the answers complete, for it to release on the finder's thread.
    std::vector<FilePointer> completed_;
    BlockSizeNotice block_size_;
};

}  // namespace _kiv::driver::remove::initiator
