#pragma once

#include "kiv/spi/facade.h"

namespace kiv::command {

/// One operation on a server, from connecting to the outcome. Listeners and handlers are set before it runs, and
/// outlive it. The command goes before the library's last `shutdown`.
class KivCommand : public _spi::OperationFacade<"kiv::command::KivCommand"> {
public:
    using OperationFacade::OperationFacade;
    ~KivCommand() override;

    /// Null leaves every question unanswered, where no call at all leaves them to the terminal.
    void set_security_handler(interaction::KivSecurityInteractionHandler* handler) {
        provider().set_security_handler(handler);
    }
    void set_authentication_event_listener(evt::session::KivAuthenticationEventListener* listener) {
        provider().set_authentication_event_listener(listener);
    }
    void set_connection_event_listener(evt::session::KivConnectionEventListener* listener) {
        provider().set_connection_event_listener(listener);
    }
    /// A remove raises no session events.
    void set_session_event_listener(evt::session::KivSessionEventListener* listener) {
        provider().set_session_event_listener(listener);
    }
    void set_operation_event_listener(evt::session::KivOperationEventListener* listener) {
        provider().set_operation_event_listener(listener);
    }

    // These throw `ZeltIllegalStateException` once the command is connected.
    void set_tcp_statistics_listener(stat::KivTcpStatisticsListener* listener) {
        provider().set_tcp_statistics_listener(listener);
    }
    void set_xarn_statistics_listener(stat::KivXarnStatisticsListener* listener) {
        provider().set_xarn_statistics_listener(listener);
    }
    void set_application_statistics_listener(stat::KivApplicationStatisticsListener* listener) {
        provider().set_application_statistics_listener(listener);
    }
};

}  // namespace kiv::command
