#pragma once

#include <memory>
#include <optional>

#include "api/adapters/questions.h"
#include "api/adapters/remove_events.h"
#include "api/adapters/session_events.h"
#include "api/adapters/statistics.h"
#include "operation/remove/session/listeners.h"

namespace kiv::_mod {

/// What the application has given a remove. Where null differs from nothing, nothing leaves the matter to the result
/// file or the terminal, and null silences it.
struct RemoveCallbacks {
    kiv::evt::remove::KivRemoveEventListener* events = nullptr;
    std::optional<output::KivRemoveOutputListener*> output;
    std::optional<interaction::KivRemoveInteractionHandler*> confirmation;
    std::optional<interaction::KivSecurityInteractionHandler*> security;

    kiv::evt::session::KivAuthenticationEventListener* authentication = nullptr;
    kiv::evt::session::KivConnectionEventListener* connection = nullptr;
    kiv::evt::session::KivOperationEventListener* operation = nullptr;

    kiv::stat::KivTcpStatisticsListener* tcp_statistics = nullptr;
    kiv::stat::KivXarnStatisticsListener* xarn_statistics = nullptr;
    kiv::stat::KivWsStatisticsListener* ws_statistics = nullptr;
    kiv::stat::KivApplicationStatisticsListener* application_statistics = nullptr;
};

/// The adapters of one end point, which they outlive. They are made when it is built and never replaced.
class RemoveAdapters {
public:
    explicit RemoveAdapters(const RemoveCallbacks& callbacks);

    /// Null when the output goes to the running record.
    KivdrRemoveOutputListenerAPI* get_output_listener() const noexcept { return output_.get(); }

    std::unique_ptr<_kiv::node::KivnRemoveListeners> make_listeners() const;
    std::unique_ptr<_kiv::node::KivnRemoveHandlers> make_handlers() const;

private:
    std::unique_ptr<KivdrrEventListenerAPI> events_;
    std::unique_ptr<KivdrRemoveOutputListenerAPI> output_;
    std::unique_ptr<KivdrrRemoveConfirmationEventAPIHandler> confirmation_;
    std::unique_ptr<KivpSecurityHandler> security_;
    std::unique_ptr<KivpAuthenticationEventListenerAPI> authentication_;
    std::unique_ptr<KivpConnectionEventListenerAPI> connection_;
    std::unique_ptr<KivpOperationEventListenerAPI> operation_;
    std::unique_ptr<KivtSocketStatisticsListenerAPI> tcp_statistics_;
    std::unique_ptr<KivtWebSocketStatisticsListenerAPI> ws_statistics_;
    std::unique_ptr<KivtXarnStatisticsListenerAPI> xarn_statistics_;
    std::unique_ptr<KivnApplicationStatisticsListenerAPI> application_statistics_;
};

}  // namespace kiv::_mod
