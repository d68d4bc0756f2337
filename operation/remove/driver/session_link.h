#pragma once

// Where the remove drivers meet the session. A driver sends through a link, which the session adapter of its role
// implements; the adapter reports to the driver as its application handler. A driver calls its link from any thread,
// with its manager's mutex held in `offer_signal`, so an adapter holds no lock of its own while it calls the handler.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "operation/driver/session/driver_link.h"
#include "operation/remove/driver/entry.h"

namespace _kiv::driver::remove {

class KivdrFile;

/// The initiator's module that asks about the entries. Once the peer hears that it has finished, no more will come.
inline constexpr std::uint8_t kFileRequesterModule = 3;

/// What both drivers ask of their adapter: all that every driver asks, and the size of a bundle, which the remove
/// adapters also tell the session.
class SessionLink : public virtual _session::DriverLink {
public:
    virtual void set_max_size_once(std::uint64_t initial_size, std::uint64_t maximum_size) = 0;
    /// The same for a size that the session has since worked out.
    virtual void update_max_size(std::uint32_t size) = 0;
};

/// The per-file offers are made once an entry, so they must be cheap: the driver flushes whenever it runs out of work,
/// and the session needs waking only when a bundle is complete. A refused offer is repeated after the matching wait,
/// which returns when there is room and after 16 ms at the latest.
class InitiatorLink : public SessionLink {
public:
    /// An entry for the peer, with a reason or none. The entry is not kept.
    struct FileOffer {
        const KivdrFile* file;
        Reason reason;
    };

    /// Asks whether each entry may go or, with a reason, says that it will not. The stream takes them in order until
    /// it is full, and tells how many it took.
    virtual std::size_t offer_file_requests(std::span<const FileOffer> offers) = 0;
    virtual void wait_for_request_room() = 0;
    virtual void flush_file_requests() = 0;

    /// Tells each entry's outcome or, with a reason, why its removal failed; taken as the requests are.
    virtual std::size_t offer_file_notifications(std::span<const FileOffer> offers) = 0;
    /// One outcome, from a runner that tells of its entries one by one.
    bool offer_file_notification(const KivdrFile& file, Reason reason) {
        const FileOffer offer{&file, reason};
        return offer_file_notifications({&offer, 1}) == 1;
    }
    virtual void wait_for_notification_room() = 0;
    virtual void flush_file_notifications() = 0;

    /// Flushes both streams and, with `wait`, stays until the session has taken them or never will.
    virtual void end_streams(bool wait) = 0;
};

/// See `InitiatorLink` for the per-file offers. The runners answer a run of entries at once: the stream takes the
/// answers in order until it is full, and tells how many it took.
class ResponderLink : public SessionLink {
public:
    /// Reason 0 allows a request or acknowledges a notification.
    struct FileAnswer {
        FileId file_id;
        Reason reason;
    };
    virtual std::size_t offer_file_responses(std::span<const FileAnswer> answers) = 0;
    /// One answer, from a thread that cannot wait for room.
    bool offer_file_response(FileId file_id, Reason reason) {
        const FileAnswer answer{file_id, reason};
        return offer_file_responses({&answer, 1}) == 1;
    }
    virtual void wait_while_responses_full() = 0;
    virtual void flush_file_responses() = 0;

    /// False while the open request has no room for it. Throws for a target that can never be sent.
    virtual bool offer_target(const std::string& target) = 0;
    virtual void offer_target_finished() = 0;
    virtual bool has_open_target_request() = 0;
};

/// What both adapters tell their driver, on the session's threads. It fails by throwing.
class ApplicationHandler {
public:
    virtual ~ApplicationHandler() = default;

    virtual void notify_req_module_finished(std::uint8_t module_number) = 0;
    virtual void on_req_received(bool fin) = 0;
    virtual void on_req_sent(bool fin) = 0;

    /// The peer has aborted.
    virtual void on_signal_received(Reason reason) = 0;
    /// This side's own abort has gone out.
    virtual void on_signal_sent(Reason reason) = 0;
    virtual void on_signal_failed(Reason reason) = 0;
    virtual void on_transport_lost() = 0;

    /// The session proposes another size for bundles.
    virtual void notify_block_size(std::uint32_t size) = 0;
    /// After the last entry of a received per-file message. The runners are woken here, not for each entry.
    virtual void on_file_message_end() = 0;
};

class InitiatorHandler : public ApplicationHandler {
public:
    /// A trailing target, in the host's encoding.
    virtual void add_target(const std::string& target) = 0;
    virtual void close_targets() = 0;
    /// Exactly one of `accepted` and `refused` is true; the reason is a refusal's.
    virtual void on_file_response(FileId file_id, bool accepted, bool refused, Reason reason) = 0;
};

class ResponderHandler : public ApplicationHandler {
public:
    virtual void on_file_request(const FileRequest& request) = 0;
    /// In place of the end, when reading or handling a message has thrown, which ends the operation: what its entries
    /// have decided so far is kept all the same, and nothing more is done for them.
    virtual void on_file_message_broken() noexcept = 0;
};

}  // namespace _kiv::driver::remove
