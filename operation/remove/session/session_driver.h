#pragma once

#include <memory>

#include "operation/remove/driver/remove_session.h"
#include "operation/remove/session/negotiation_interceptor.h"
#include "operation/remove/session/operation_handler.h"

namespace _kiv::driver::remove::session {

class KivdrSessionInitiator;
class KivdrSessionResponder;

/// What a remove driver knows of its session. It owns the adapter of the handler's role; the interceptor and the
/// handler outlive it.
class KivdrSessionDriver final : public RemoveSession {
public:
    enum class Serving : bool { kNo, kYes };

    KivdrSessionDriver(const KivdrSessionNegotiationIntercepter& interceptor,
                       KivdRemoveSessionOperationHandler& handler, Serving serving);
    ~KivdrSessionDriver() override;

    proto::DriverCallbacks& get_entry_table() override;
    InitiatorLink* attach_initiator(InitiatorHandler& handler, KivdInitiator& driver) override;
    ResponderLink* attach_responder(ResponderHandler& handler, KivdResponder& driver) override;

    bool is_server() const override { return serving_; }
    bool is_initiator() const override { return handler_.is_initiator(); }
    bool is_responder() const override { return !is_initiator(); }
    bool has_message_filters() const override { return interceptor_.has_message_filters(); }
    bool get_responder_setting_a() const override { return interceptor_.get_responder_setting_a(); }
    // A client has nothing to say to these three.
    bool get_responder_setting_b() const override { return serving_ && interceptor_.get_responder_setting_b(); }
    transport::ConnectionTexts get_connection_text() const override;
    std::string get_user_text() const override { return serving_ ? interceptor_.get_user_text() : std::string(); }

private:
    const KivdrSessionNegotiationIntercepter& interceptor_;
    KivdRemoveSessionOperationHandler& handler_;
    const bool serving_;
    // Exactly one of them.
    std::unique_ptr<KivdrSessionInitiator> initiator_;
    std::unique_ptr<KivdrSessionResponder> responder_;
};

}  // namespace _kiv::driver::remove::session
