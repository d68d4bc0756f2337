#pragma once

// A question goes unanswered when the application gave null for its handler, or the handler throws.

#include <memory>

#include "api/adapters/adapter.h"
#include "auth/interaction/questions.h"
#include "kiv/interaction/handlers.h"
#include "operation/remove/interaction/confirmation.h"

namespace kiv::_mod {

namespace question = _kiv::proto::interaction;

class KivpUsernameInputEventAPIHandler final
    : public Adapter<"kiv::_mod::KivpUsernameInputEventAPIHandler", KivpUsernameInputEventAPIHandler,
                     interaction::KivSecurityInteractionHandler, question::handler::KivpUsernameInputEventHandler> {
public:
    using Adapter::Adapter;

    std::unique_ptr<question::KivpUsernameInputEventResponse> handle_event(
        const question::KivpUsernameInputEvent& event) override;
};

class KivpPassphraseInputEventAPIHandler final
    : public Adapter<"kiv::_mod::KivpPassphraseInputEventAPIHandler", KivpPassphraseInputEventAPIHandler,
                     interaction::KivSecurityInteractionHandler, question::handler::KivpPassphraseInputEventHandler> {
public:
    using Adapter::Adapter;

    std::unique_ptr<question::KivpPassphraseInputEventResponse> handle_event(
        const question::KivpPassphraseInputEvent& event) override;
};

class KivpKnownHostsKeyConfirmationEventAPIHandler final
    : public Adapter<"kiv::_mod::KivpKnownHostsKeyConfirmationEventAPIHandler",
                     KivpKnownHostsKeyConfirmationEventAPIHandler, interaction::KivSecurityInteractionHandler,
                     question::handler::KivpKnownHostsKeyConfirmationEventHandler> {
public:
    using Adapter::Adapter;

    std::unique_ptr<question::KivpKnownHostsKeyConfirmationEventResponse> handle_event(
        const question::KivpKnownHostsKeyConfirmationEvent& event) override;
};

class KivdrrRemoveConfirmationEventAPIHandler final
    : public Adapter<"kiv::_mod::KivdrrRemoveConfirmationEventAPIHandler", KivdrrRemoveConfirmationEventAPIHandler,
                     interaction::KivRemoveInteractionHandler,
                     _kiv::driver::remove::interaction::KivdrRemoveConfirmationEventHandler> {
public:
    using Adapter::Adapter;

    Response handle_confirmation(const _kiv::driver::remove::interaction::KivdrRemoveConfirmationEvent& event) override;
};

/// The session's three handlers, around one of the application's.
class KivpSecurityHandler {
public:
    explicit KivpSecurityHandler(interaction::KivSecurityInteractionHandler* handler) noexcept
        : known_hosts_(handler), passphrase_(handler), username_(handler) {}

    static std::unique_ptr<KivpSecurityHandler> create(interaction::KivSecurityInteractionHandler* handler);

    KivpKnownHostsKeyConfirmationEventAPIHandler& get_known_hosts_handler() noexcept { return known_hosts_; }
    KivpPassphraseInputEventAPIHandler& get_passphrase_handler() noexcept { return passphrase_; }
    KivpUsernameInputEventAPIHandler& get_username_handler() noexcept { return username_; }

private:
    KivpKnownHostsKeyConfirmationEventAPIHandler known_hosts_;
    KivpPassphraseInputEventAPIHandler passphrase_;
    KivpUsernameInputEventAPIHandler username_;
};

}  // namespace kiv::_mod
