#pragma once

// Who answers and who hears about an operation. Every member is borrowed, and may be null.

#include "auth/interaction/notifications.h"
#include "auth/interaction/questions.h"

namespace _kiv::util {
class KivuStatisticsListener;
}

namespace _kiv::node {

class KivnApplicationStatisticsListener;

/// A missing handler asks on the terminal. An operation derives its own set.
class KivnHandlers {
public:
    virtual ~KivnHandlers() = default;

    proto::interaction::handler::KivpKnownHostsKeyConfirmationEventHandler* known_hosts_key_confirmation = nullptr;
    proto::interaction::handler::KivpPassphraseInputEventHandler* passphrase_input = nullptr;
    proto::interaction::handler::KivpUsernameInputEventHandler* username_input = nullptr;
    proto::interaction::handler::KivpWebSocketProxyAuthenticationEventHandler* ws_proxy_authentication = nullptr;
};

/// An operation derives its own set.
class KivnListeners {
public:
    virtual ~KivnListeners() = default;

    proto::interaction::listener::KivpAuthenticationEventListener* authentication = nullptr;
    proto::interaction::listener::KivpConnectionEventListener* connection = nullptr;
    proto::interaction::listener::KivpHostnameResolutionEventListener* hostname_resolution = nullptr;
    proto::interaction::listener::KivpSessionEventListener* session = nullptr;
    proto::interaction::listener::KivpMessageEventListener* message = nullptr;
    proto::interaction::listener::KivpOperationEventListener* operation = nullptr;

    // Each is the listener type of its own transport.
    util::KivuStatisticsListener* tcp_statistics = nullptr;
    util::KivuStatisticsListener* xarn_statistics = nullptr;
    util::KivuStatisticsListener* ws_statistics = nullptr;
    KivnApplicationStatisticsListener* application_statistics = nullptr;
};

}  // namespace _kiv::node
