#pragma once

// The handlers that ask on the terminal: the prompt goes to standard output, and one line of standard input answers it.
// The end of input is an empty answer. A signal to the process ends the wait with a `KivpException`. Dialogues of
// different threads do not interleave.

#include <memory>

#include "auth/interaction/questions.h"

namespace _kiv::proto::interaction::handler {

class KivpUsernameInputEventDefaultHandler final : public KivpUsernameInputEventHandler {
public:
    static KivpUsernameInputEventDefaultHandler& get_instance();

    std::unique_ptr<KivpUsernameInputEventResponse> handle_event(const KivpUsernameInputEvent& event) override;
};

class KivpPassphraseInputEventDefaultHandler final : public KivpPassphraseInputEventHandler {
public:
    static KivpPassphraseInputEventDefaultHandler& get_instance();

    std::unique_ptr<KivpPassphraseInputEventResponse> handle_event(const KivpPassphraseInputEvent& event) override;
};

/// Only an answer that begins with "y" or "Y" is a yes.
class KivpKnownHostsKeyConfirmationEventDefaultHandler final : public KivpKnownHostsKeyConfirmationEventHandler {
public:
    static KivpKnownHostsKeyConfirmationEventDefaultHandler& get_instance();

    std::unique_ptr<KivpKnownHostsKeyConfirmationEventResponse> handle_event(
        const KivpKnownHostsKeyConfirmationEvent& event) override;
};

/// One for each session. It asks once, and gives the same answer for every further connection of that session.
class KivpWebSocketProxyAuthenticationEventDefaultHandler final : public KivpWebSocketProxyAuthenticationEventHandler {
public:
    static std::unique_ptr<KivpWebSocketProxyAuthenticationEventDefaultHandler> create() {
        return std::make_unique<KivpWebSocketProxyAuthenticationEventDefaultHandler>();
    }

    std::unique_ptr<KivpWebSocketProxyAuthenticationEventResponse> handle_event(
        const KivpWebSocketProxyAuthenticationEvent& event) override;

private:
    std::unique_ptr<KivpWebSocketProxyAuthenticationEventResponse> answer_;
};

}  // namespace _kiv::proto::interaction::handler
