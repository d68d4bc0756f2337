#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "operation/endpoints/application_statistics.h"
#include "operation/endpoints/callback_script.h"
#include "operation/endpoints/point.h"
#include "product/services/ipc/shared_data.h"
#include "protocol/session/secondary/registry.h"

namespace _kiv::proto {
class KivpSession;
class KivpSessionOperationHandler;
}  // namespace _kiv::proto

namespace _kiv::node {

/// The point of one side of a session. It accounts for its operation at the end, with a statistics record and a
/// callback script, and is the serving program's handle on the session.
class KivnEndPoint : public KivnPoint, public ipc::KivInterProcessSharedData, public proto::RegisteredEndPoint {
public:
    enum class Side { kClient, kServing };
    /// A shared session is somebody else's to start, end and delete.
    enum class SessionUse { kOwn, kShared };

    // An end point never leaves its process.
    void write_to_filter(ipc::KivInterProcessIOFilter& filter) const override;
    void read_from_filter(ipc::KivInterProcessIOFilter& filter) override;

    virtual proto::KivpSession& get_session() const = 0;
    virtual bool has_initiator_driver() const = 0;
    virtual bool has_responder_driver() const = 0;
    bool is_serving() const noexcept { return side_ == Side::kServing; }
    bool is_session_shared() const noexcept { return session_use_ == SessionUse::kShared; }

    void set_congestion_control(std::string_view name);

    // Privilege separation, on the serving side. The statistics file may be out of the user's reach, so once the
    // user's rights are applied the record waits until they are reverted.
    void apply_access_rights();
    void revert_access_rights();
    void close_io_handle();
    /// Would move the connection to a process of its own, which no session supports.
    void hand_over_transport();
    /// Waits for that process, and returns its exit status.
    int wait_for_session_process();
    /// Leaves the connections to another process that holds them too.
    void detach_transports();
    bool are_transports_detached() const;

    // Secondary channels find a serving end point for as long as it is registered. Both throw `KivnException`.
    void reg_ep();
    void unreg_ep();
    // These two throw `ZeltIllegalStateException` for a shared session.
    const proto::KivpSessionIdentifier* get_session_identifier() const override;
    void add_secondary_channel(const proto::BindRequest& request) override;
    void start_secondary_channels();
    void unbind_transports();

    // An unlock without its lock, and a second exclusive lock, throw `ZeltIllegalStateException`.
    bool servreg_trylock_shared() override;
    void servreg_unlock_shared() override;
    bool servreg_trylock_ex() override;
    void servreg_unlock_ex() override;

protected:
    /// The operation's own share of the statistics record.
    struct Account {
        std::string_view application;
        std::uint64_t total_bytes = 0;
        std::uint64_t payload_bytes = 0;
        std::uint64_t files = 0;
        std::uint64_t directories = 0;
    };

    KivnEndPoint(Side side, SessionUse session_use) : side_(side), session_use_(session_use) {}

    virtual proto::KivpSessionOperationHandler& get_operation() const = 0;
    virtual Account report_app_stat() const = 0;

    /// Ends an operation that has no running driver to end it, and with it a session that is not shared.
    void fail_session(Reason reason);
    /// The last step of an operation: its record, when that is due, and then its callback script.
    void report_session_statistics();

private:
    proto::KivpSession& get_own_session() const;
    KivnApplicationStatistics collect_app_stat() const;
    KivnCallbackParameters collect_callback_parameters(const KivnApplicationStatistics& record) const;
    bool is_app_stat_due() const;
    void write_app_stat();

    const Side side_;
    const SessionUse session_use_;

    std::optional<KivnApplicationStatistics> app_stat_;
    bool access_applied_ = false;
    bool app_stat_recorded_ = false;

    std::mutex registry_mutex_;
    bool registry_exclusive_ = false;
    std::uint32_t registry_shared_count_ = 0;
};

}  // namespace _kiv::node
