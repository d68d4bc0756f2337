#pragma once

#include <cstdint>

#include "kiv/codes.h"
#include "kiv/evt/remove.h"
#include "kiv/evt/session.h"
#include "kiv/interaction/handlers.h"
#include "kiv/output/output_listener.h"
#include "kiv/stat/statistics.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::_spi {

/// A value other than 0 has the operation tell its peer that the application is aborting.
class KivAbortOptionsSpi {
public:
    void clear() noexcept { value_ = 0; }

    KIV_VALUE(std::int32_t, get_value, set_value, value_);
};

/// What does the work behind a command or a terminal operation, which owns it. `OperationFacade` gives the contract.
class KivOperationSpi {
public:
    virtual ~KivOperationSpi() = default;

    virtual std::uint16_t get_opseq() const = 0;
    virtual void execute() = 0;
    virtual void prepare() = 0;
    virtual void execute_prepared() = 0;
    virtual bool poll() = 0;
    virtual bool is_finished() const = 0;
    virtual std::uint8_t get_exit_status() const = 0;
    virtual Reason get_reason() const = 0;
    virtual void abort(Reason reason, const KivAbortOptionsSpi& options) = 0;
    virtual void stop(Reason reason, const KivAbortOptionsSpi& options) = 0;

    // Borrowed; each may be null.
    virtual void set_security_handler(interaction::KivSecurityInteractionHandler* handler) = 0;
    virtual void set_authentication_event_listener(evt::session::KivAuthenticationEventListener* listener) = 0;
    virtual void set_connection_event_listener(evt::session::KivConnectionEventListener* listener) = 0;
    virtual void set_session_event_listener(evt::session::KivSessionEventListener* listener) = 0;
    virtual void set_operation_event_listener(evt::session::KivOperationEventListener* listener) = 0;
    virtual void set_tcp_statistics_listener(stat::KivTcpStatisticsListener* listener) = 0;
    virtual void set_xarn_statistics_listener(stat::KivXarnStatisticsListener* listener) = 0;
    virtual void set_ws_statistics_listener(stat::KivWsStatisticsListener* listener) = 0;
    virtual void set_application_statistics_listener(stat::KivApplicationStatisticsListener* listener) = 0;
};

/// The provider of an operation that has events and output of its own.
template <class Events, class Output>
class ReportingSpi : public KivOperationSpi {
public:
    using EventListener = Events;
    using OutputListener = Output;

    virtual void set_event_listener(EventListener* listener) = 0;
    virtual void set_output_listener(OutputListener* listener) = 0;
};

/// The provider of one that also asks questions.
template <class Events, class Output, class Handler>
class InteractiveSpi : public ReportingSpi<Events, Output> {
public:
    using InteractionHandler = Handler;

    virtual void set_interaction_handler(InteractionHandler* handler) = 0;
};

class KivRemoveSpi : public InteractiveSpi<evt::remove::KivRemoveEventListener, output::KivRemoveOutputListener,
                                           interaction::KivRemoveInteractionHandler> {};

}  // namespace kiv::_spi

#include "kiv/detail/field_macros_end.h"
