#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "operation/remove/driver/driver_base.h"
#include "operation/remove/responder/file_monitor.h"
#include "operation/remove/responder/file_responder.h"
#include "operation/remove/responder/manager.h"
#include "operation/remove/responder/target_supplier.h"

namespace _kiv::driver::remove {

/// The side that commands the remove. Its file responder says yes or no to every entry, its monitor records what came
/// of each, and, if the first request could not hold all targets, a supplier sends the rest.
class KivdrResponder final : public RemoveDriverBase<KivdResponder, ResponderHandler, responder::KivdrrManager> {
public:
    /// The converter is borrowed.
    static std::unique_ptr<KivdrResponder> create(std::unique_ptr<RemoveSession> session,
                                                  const DriverSettings& settings, const KivdStringConverter& converter);
    ~KivdrResponder() override { join_if_loaded(); }

    // All are borrowed. Null brings back the default: the log, the result file, the terminal.
    void set_event_listener(responder::KivdrrEventListener* listener) { manager_.set_event_listener(listener); }
    void set_output_listener(responder::KivdrRemoveOutputListener* listener) { manager_.set_output_listener(listener); }
    void set_confirmation_handler(interaction::KivdrRemoveConfirmationEventHandler* handler) {
        manager_.set_confirmation_handler(handler);
    }
    void get_statistics(KivdrResponderStatistics& statistics) const;

    void on_file_request(const FileRequest& request) override;
    void on_file_message_end() override;
    void on_file_message_broken() noexcept override;
    void notify_req_module_finished(std::uint8_t module_number) override;
    void on_req_received(bool fin) override;
    void on_req_sent(bool fin) override;
    void notify_block_size(std::uint32_t size) override;

private:
    KivdrResponder(std::unique_ptr<RemoveSession> session, const KivdStringConverter& converter);
    void wire(const DriverSettings& settings, const KivdStringConverter& converter);

    /// What a notification says of its entry.
    struct Notification {
        FileId file_id;
        EntryOutcome outcome;
        Reason reason;
    };

    void on_confirmation_request(const FileRequest& request);
    /// Handles the notifications since the last other request, in their order, with one look into the map for all:
    /// each would otherwise take the map's lock and wait for its entry to come from memory on its own.
    void settle_notifications();
    void on_notification(const Notification& notification, responder::FilePointer&& file);
    void refuse(FileId file_id, Reason reason);
    void mark_done();

    responder::KivdrrFileResponder file_responder_{manager_};
    responder::KivdrrFileMonitor monitor_{manager_};
    std::optional<responder::KivdrRemoveTargetSupplier> supplier_;
    // On the session's thread, which delivers the requests.
    std::vector<Notification> notifications_;
    std::vector<responder::FilePointer> notified_;
    /// Of the entries that end as their message is read, written at its end.
    responder::ResultLines lines_;
};

}  // namespace _kiv::driver::remove
