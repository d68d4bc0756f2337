#include "operation/remove/session/session_driver.h"

#include "operation/remove/session/session_initiator.h"
#include "operation/remove/session/session_responder.h"

namespace _kiv::driver::remove::session {

KivdrSessionDriver::KivdrSessionDriver(const KivdrSessionNegotiationIntercepter& interceptor,
                                       KivdRemoveSessionOperationHandler& handler, Serving serving)
    : RemoveSession(handler.get_properties(), handler, handler),
      interceptor_(interceptor),
      handler_(handler),
      serving_(serving == Serving::kYes) {
    const _session::KivdSessionAdapter::Options options{.announces_no_more_msgs = can_announce_no_more_msgs()};
    if (handler.is_initiator())
        initiator_ = std::make_unique<KivdrSessionInitiator>(options);
    else
        responder_ = std::make_unique<KivdrSessionResponder>(options);
}

KivdrSessionDriver::~KivdrSessionDriver() = default;

proto::DriverCallbacks& KivdrSessionDriver::get_entry_table() {
    if (initiator_)
        return *initiator_;
    return *responder_;
}

InitiatorLink* KivdrSessionDriver::attach_initiator(InitiatorHandler& handler, KivdInitiator& driver) {
    if (initiator_)
        initiator_->set_application_handler(handler, driver);
    return initiator_.get();
}

ResponderLink* KivdrSessionDriver::attach_responder(ResponderHandler& handler, KivdResponder& driver) {
    if (responder_)
        responder_->set_application_handler(handler, driver);
    return responder_.get();
}

transport::ConnectionTexts KivdrSessionDriver::get_connection_text() const {
    return serving_ ? interceptor_.get_connection_text() : transport::ConnectionTexts{};
}

}  // namespace _kiv::driver::remove::session
