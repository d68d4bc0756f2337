#pragma once

#include <cstddef>

#include "operation/driver/session/negotiation_interceptor.h"
#include "operation/remove/session/operation_handler.h"

namespace _kiv::node {
class KivnResponderProperties;
}

namespace _kiv::driver::remove::session {

/// Lets the request and the response of a session's negotiation carry its first remove, and announces no higher
/// protocol version than that needs. While the peer makes its longest step, it has the threads of the run made
/// ahead. The handler must outlive it.
class KivdrSessionNegotiationIntercepter final
    : public ipc::RefusesTransfer<"_kiv::driver::remove::KivdrSessionNegotiationIntercepter",
                                  _session::KivdSessionNegotiationIntercepter> {
public:
    /// The client's.
    KivdrSessionNegotiationIntercepter(KivdRemoveSessionOperationHandler& handler,
                                       const node::KivnInitiatorRemoveProperties& request);
    KivdrSessionNegotiationIntercepter(KivdRemoveSessionOperationHandler& handler,
                                       const node::KivnResponderProperties& properties);

    /// For the handler of a further operation, once the session is negotiated.
    KivdRemoveSessionOperationHandler::Links get_links() const;

    void on_next_msg(Properties& properties, Progress before, Message& message) override;
    void on_complete(Properties& properties, Progress before, Message& message) override;
    void on_completed(Properties& properties, Progress after, Message& message) override;
    void on_fail(Properties& properties, Progress before, Message& message) override;
    void on_failed(Properties& properties, Progress after, Message& message) override;
    void on_notified(Properties& properties, Progress after, Message& message) override;

private:
    void add_to_hello(proto::msg::KivpHelloMessage& hello) override;

    KivdRemoveSessionOperationHandler& handler_;
    const bool single_target_;
    /// Once this is sent, the peer has a private key operation to make before it answers.
    const Progress peer_busy_after_;
    const std::size_t threads_of_run_;
};

}  // namespace _kiv::driver::remove::session
