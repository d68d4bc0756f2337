#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "operation/driver/manager.h"
#include "operation/remove/driver/event.h"
#include "operation/remove/driver/file.h"
#include "operation/remove/driver/properties.h"
#include "operation/remove/driver/session_link.h"
#include "operation/remove/driver/statistics.h"

namespace _kiv::driver::remove {

/// What the managers of the two sides share: the properties, the counts, and how the operation begins and ends.
class KivdrManager : public KivdManager {
public:
    /// For the log: the qualified class name, and "initiator" or "responder".
    struct Side {
        const char* source;
        const char* name;
    };

    /// The adapter is closed once all registered modules have stopped. Part of the wiring.
    void register_module(const KivdModuleState& state) { modules_.push_back(&state); }

    const Side& get_side() const noexcept { return side_; }
    const KivdrProperties& get_properties() const noexcept { return properties_; }
    const RemoveOptions& get_options() const noexcept { return properties_.get_options(); }
    EntryCounts get_counts() const;
    /// Throws `ZeltIllegalStateException` before the adapter is attached.
    SessionLink& require_link() const;

    void notify_fin_received() final;
    void notify_fin_sent() final;
    void notify_begin() final;
    void notify_completed() final;
    void notify_failed(Reason reason) final;
    bool on_module_finished(std::uint8_t module_number, PerformCode code, KivdModuleState& state) final;
    /// Closes the adapter, and answers true, when every module has stopped.
    bool check_all_stopped();

protected:
    explicit KivdrManager(Side side) noexcept : side_(side) {}

    void setup(RemoveSession& session, const DriverSettings& settings, const KivdStringConverter& converter);
    /// Also gives the adapter the limits of its bundles.
    void set_link(SessionLink& link);

    /// Counts an entry by the state that it has ended in.
    void count(const KivdrFile& file);
    static FileEvent event_of(const KivdrFile& file) noexcept {
        return {file.get_file_id(), file.get_relative_path(), file.get_outcome(), file.get_reason()};
    }

    virtual KivdrEventListener& get_event_listener() const noexcept = 0;
    /// The peer has ended the operation for this reason.
    virtual void on_peer_failed(Reason) {}
    /// The last chance to abort: the adapter is about to be closed.
    virtual void on_all_stopped() {}

private:
    void do_abort(Reason reason) final;
    void do_fail() final;
    void conclude_if_finished();

    const Side side_;
    KivdrProperties properties_;
    SessionLink* link_ = nullptr;
    std::vector<const KivdModuleState*> modules_;

    /// Counted by whichever thread ends an entry, without a lock: one costs more than the counting.
    struct Counters {
        std::atomic<std::uint64_t> completed = 0;
        std::atomic<std::uint64_t> completed_directories = 0;
        std::atomic<std::uint64_t> rejected = 0;
        std::atomic<std::uint64_t> errors = 0;
    };
    Counters counts_;
};

}  // namespace _kiv::driver::remove
