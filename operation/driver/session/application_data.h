#pragma once

// What the two applications tell each other in the negotiation, between the session's properties and its messages.

#include "product/services/protocol_version.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/response.h"
#include "protocol/session/paths/string_converter.h"
#include "protocol/session/properties/session_properties.h"

namespace _kiv::driver::_session {

/// Lives for one step of the negotiation. It adds only what a peer of the given version understands.
class ApplicationData {
public:
    using Version = proto::version::Version;

    ApplicationData(proto::KivpSessionProperties& properties, const KivdStringConverter& converter) noexcept
        : properties_(properties), converter_(converter) {}

    void add_app_attrs_to_hello(proto::msg::KivpHelloMessage& hello, Version peer) const;
    void add_app_attrs_to_response(proto::msg::KivpResponseMessage& response, Version peer) const;
    void read_app_attrs_from_hello(proto::msg::KivpHelloMessage& hello) const;
    void read_app_attrs_from_response(proto::msg::KivpResponseMessage& response) const;

    void add_env_modifiers_to_hello(proto::msg::KivpHelloMessage& hello, Version peer) const;
    void read_env_modifiers_from_hello(proto::msg::KivpHelloMessage& hello) const;

private:
    template <class Message>
    void add_app_attrs(Message& message, Version peer) const;
    template <class Message>
    void read_app_attrs(Message& message) const;

    proto::KivpSessionProperties& properties_;
    const KivdStringConverter& converter_;
};

}  // namespace _kiv::driver::_session
