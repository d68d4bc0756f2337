#pragma once

#include <memory>

#include "operation/remove/driver/driver_base.h"
#include "operation/remove/initiator/file_finder.h"
#include "operation/remove/initiator/file_remover.h"
#include "operation/remove/initiator/file_requester.h"
#include "operation/remove/initiator/manager.h"

namespace _kiv::driver::remove {

/// The side that holds the files. Its finder walks the targets, its requester asks the peer about every entry and
/// tells it every outcome, and its remover removes what the peer has allowed; all three work at once.
class KivdrInitiator final : public RemoveDriverBase<KivdInitiator, InitiatorHandler, initiator::KivdriManager> {
public:
    /// The converter is borrowed. Throws `KivdException` for a target that needs a home or a current directory which
    /// the session lacks.
    static std::unique_ptr<KivdrInitiator> create(std::unique_ptr<RemoveSession> session,
                                                  const DriverSettings& settings, const KivdStringConverter& converter);
    ~KivdrInitiator() override { join_if_loaded(); }

    /// Borrowed; null brings back the one that logs.
    void set_event_listener(initiator::KivdriEventListener* listener) { manager_.set_event_listener(listener); }
    void get_statistics(KivdrInitiatorStatistics& statistics) const;

    void add_target(const std::string& target) override;
    void close_targets() override;
    void on_file_response(FileId file_id, bool accepted, bool refused, Reason reason) override;
    void on_file_message_end() override;
    void notify_block_size(std::uint32_t size) override;

private:
    KivdrInitiator(std::unique_ptr<RemoveSession> session, const KivdStringConverter& converter);
    void wire(const DriverSettings& settings, const KivdStringConverter& converter);

    initiator::KivdriFileFinder finder_{manager_};
    initiator::KivdriFileRequester requester_{manager_};
    initiator::KivdriFileRemover remover_{manager_};
};

}  // namespace _kiv::driver::remove
