#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

#include "api/adapters/remove_adapters.h"
#include "api/spi/utility.h"
#include "kiv/command/remove_command_properties.h"
#include "kiv/spi/operation_spi.h"
#include "operation/remove/node/end_point.h"

namespace kiv::_spi {

/// Takes one remove from its settings to its exit status: builds the end point, runs it and records the outcome. One
/// thread runs it; any may set listeners, read the outcome, abort or stop.
class KivRemoveSpiImpl final : public KivRemoveSpi {
public:
    /// Opens the running record. A null `context` has one made from the properties.
    KivRemoveSpiImpl(const command::KivRemoveCommandProperties& properties, KivRecordContext* context);
    /// Waits for a run that another thread is still in.
    ~KivRemoveSpiImpl() override;

    static std::unique_ptr<KivRemoveSpiImpl> create(const command::KivRemoveCommandProperties& properties,
                                                    KivRecordContext* context);

    std::uint16_t get_opseq() const override;
    void execute() override;
    void prepare() override;
    void execute_prepared() override;
    bool poll() override;

    bool is_finished() const override { return finished_; }
    std::uint8_t get_exit_status() const override {
        return record_refused_ ? kRecordRefused : KivSpiUtility::exit_status_from_reason(reason_);
    }
    Reason get_reason() const override { return reason_; }

    // The reason must not be 0.
    void abort(Reason reason, const KivAbortOptionsSpi& options) override;
    void stop(Reason reason, const KivAbortOptionsSpi& options) override;

    // The point keeps those that it was built with.
    void set_event_listener(EventListener* listener) override { install(callbacks_.events, listener); }
    void set_output_listener(OutputListener* listener) override { install(callbacks_.output, listener); }
    void set_interaction_handler(InteractionHandler* handler) override { install(callbacks_.confirmation, handler); }
    void set_security_handler(interaction::KivSecurityInteractionHandler* handler) override {
        install(callbacks_.security, handler);
    }
    void set_authentication_event_listener(evt::session::KivAuthenticationEventListener* listener) override {
        install(callbacks_.authentication, listener);
    }
    void set_connection_event_listener(evt::session::KivConnectionEventListener* listener) override {
        install(callbacks_.connection, listener);
    }
    void set_session_event_listener(evt::session::KivSessionEventListener*) override {}
    void set_operation_event_listener(evt::session::KivOperationEventListener* listener) override {
        install(callbacks_.operation, listener);
    }
    void set_tcp_statistics_listener(stat::KivTcpStatisticsListener* listener) override;
    void set_xarn_statistics_listener(stat::KivXarnStatisticsListener* listener) override;
    void set_ws_statistics_listener(stat::KivWsStatisticsListener* listener) override;
    void set_application_statistics_listener(stat::KivApplicationStatisticsListener* listener) override;

private:
    using Point = _kiv::node::KivnEndPointRemove;

    /// The status of a run that did not begin, since its record could not take its first lines.
    static constexpr std::uint8_t kRecordRefused = 189;

    struct AbortRequest {
        Reason reason;
        _kiv::node::KivnAbortOptions options = {};
    };

    template <class Slot, class Callback>
    void install(Slot& slot, Callback* callback) {
        const std::lock_guard lock(mutex_);
        slot = callback;
    }
    template <class Listener>
    void install_statistics(Listener*& slot, Listener* listener, const char* kind);

    Point* get_point() const;
    /// Keeps the first request for a point that is yet to come, and returns the point that is there now.
    Point* note_abort(const AbortRequest& request);
    std::optional<AbortRequest> get_pending_abort() const;
    void throw_if_aborted() const;

    Point& build_point();
    /// False when the record could not take them.
    bool write_target_records() const;
    bool has_lost_record() const noexcept;
    void run_to_end(Point& point, void (Point::*run)());

    // These two belong in a `catch` block.
    void settle_failed_build() noexcept;
    void settle_failed_run() noexcept;
    void settle_from_exception(const zelt::_rt::ZeltException& exception) noexcept;
    void settle_with_fallback(Reason fallback) noexcept;
    void settle(Reason reason) noexcept;
    void finish() noexcept;

    const KivSpiUtility::ResolvedContext context_;
    _kiv::node::KivnInitiatorRemoveProperties request_;
    const std::chrono::seconds runtime_limit_;
    const std::optional<std::tm> run_until_;

    /// Guards the four members below it. Never held while connecting or calling the application, since `abort` takes
    /// it.
    mutable std::mutex mutex_;
    _mod::RemoveCallbacks callbacks_;
    std::optional<AbortRequest> pending_abort_;
    // Each is set once. The point uses the adapters and the context, and so is destroyed before them.
    std::optional<_mod::RemoveAdapters> adapters_;
    std::unique_ptr<Point> point_;

    std::mutex run_mutex_;
    /// The first that is not 0 stays.
    std::atomic<Reason> reason_ = 0;
    std::atomic<bool> finished_ = false;
    std::atomic<bool> record_refused_ = false;
};

}  // namespace kiv::_spi
