#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "operation/driver/settings.h"
#include "protocol/base/version_features.h"
#include "protocol/session/hosts.h"
#include "protocol/session/negotiation/interceptor.h"
#include "protocol/session/paths/string_converter.h"

namespace _kiv::proto::msg {
class KivpHelloMessage;
}

namespace _kiv::driver::_session {

class KivdSessionOperationHandler;

/// Every operation's share in the negotiation: the string converter, the user's name and secrets, the application
/// attributes and the environment commands. The end point owns it, and with it the converter, so it outlives the
/// session and the drivers. An operation's override of a notice calls the base first.
class KivdSessionNegotiationIntercepter : public proto::KivpSessionNegotiationIntercepter {
public:
    using Message = proto::msg::KivpMessage;
    using Properties = proto::KivpSessionProperties;

    /// Once, before the session is made.
    void bind_operation_handler(KivdSessionOperationHandler& handler);
    void set_session_handler(proto::KivpSessionHandler& handler) override;

    std::uint8_t get_state() const override { return operation_value_; }
    void set_operation_value(std::uint8_t value) noexcept { operation_value_ = value; }

    void on_next_msg(Properties& properties, Progress before, Message& message) override;
    void on_complete(Properties& properties, Progress before, Message& message) override;
    void on_completed(Properties& properties, Progress after, Message& message) override;
    void on_fail(Properties& properties, Progress before, Message& message) override;
    void on_failed(Properties& properties, Progress after, Message& message) override;
    void on_notify(Properties& properties, Progress before, Message& message) override;
    void on_notified(Properties& properties, Progress after, Message& message) override;

    // These throw `ZeltIllegalStateException` for what is not there, or not yet.
    const KivdStringConverter& get_string_converter() const;
    proto::KivpSessionHandler& get_session_handler() const;
    bool has_message_filters() const;
    bool get_responder_setting_b() const;

    bool get_responder_setting_a() const noexcept { return serving_ && serving_->responder_setting_a; }
    Properties& get_session_properties() const noexcept { return properties_; }
    proto::version::Version get_welcome_version() const noexcept { return welcome_version_; }
    proto::version::Version get_hello_version() const noexcept { return hello_version_; }
    // Empty before there is a session.
    transport::ConnectionTexts get_connection_text() const;
    std::string get_user_text() const;

protected:
    /// The client's. The listener may be null.
    KivdSessionNegotiationIntercepter(Properties& properties, LoginSettings login,
                                      proto::interaction::listener::KivpAuthenticationEventListener* listener);
    KivdSessionNegotiationIntercepter(Properties& properties, ServingSettings serving);

    /// The operation's additions, after the common ones.
    virtual void add_to_hello(proto::msg::KivpHelloMessage&) {}
    /// Lowers the announced version to the lowest that has every feature but these, so that older servers can serve.
    void modify_proto_ver(const char* log_prefix, proto::msg::KivpHelloMessage& hello,
                          const proto::version::FeatureSet& not_needed) const;

private:
    void create_string_converter(std::uint16_t code_page);
    void on_welcome_received(const Message& welcome);
    void on_hello_received(proto::msg::KivpHelloMessage& hello);
    const LoginSettings& login() const;

    Properties& properties_;
    std::optional<LoginSettings> login_;
    std::optional<ServingSettings> serving_;
    proto::interaction::listener::KivpAuthenticationEventListener* auth_listener_ = nullptr;
    std::string host_charset_;
    std::optional<KivdStringConverter> converter_;
    proto::KivpSessionHandler* session_handler_ = nullptr;
    KivdSessionOperationHandler* operation_handler_ = nullptr;
    std::uint8_t operation_value_ = 0;
    proto::version::Version welcome_version_ = 0;
    proto::version::Version hello_version_ = 0;
};

}  // namespace _kiv::driver::_session
