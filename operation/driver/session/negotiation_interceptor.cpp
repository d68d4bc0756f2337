#include "operation/driver/session/negotiation_interceptor.h"

#include "operation/driver/require.h"
#include "operation/driver/session/application_data.h"
#include "operation/driver/session/operation_handler.h"
#include "product/services/system.h"
#include "protocol/session/session_handler.h"
#include "runtime/core/std/log.h"

namespace _kiv::driver::_session {
namespace {

using proto::NegotiationProgress;
using proto::msg::KivpHelloMessage;
using proto::msg::KivpMessage;
using proto::msg::KivpResponseMessage;
using proto::msg::message_cast;
using proto::version::Feature;
using proto::version::KivpProtocolVersion;
using proto::version::KivpProtocolVersionUtility;
using proto::version::Version;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::driver::_session::KivdSessionNegotiationIntercepter";

void log_step(const char* step, NegotiationProgress progress, const KivpMessage& message) {
    zelt_log_debug(kSource, "%s %d, msg=%u.", step, static_cast<int>(progress),
                   static_cast<unsigned>(message.get_message_type()));
}

void log_version(const char* prefix, const char* step, Version version, const char* remark = "") {
    zelt_log_debug(kSource, "%s::%s%u.%u%s", prefix, step, KivpProtocolVersion::major_of(version),
                   KivpProtocolVersion::minor_of(version), remark);
}

}  // namespace

KivdSessionNegotiationIntercepter::KivdSessionNegotiationIntercepter(
    Properties& properties, LoginSettings login,
    proto::interaction::listener::KivpAuthenticationEventListener* listener)
    : properties_(properties),
      login_(std::move(login)),
      auth_listener_(listener),
      host_charset_(_rt::KivSystem::get_host_charset()) {}

KivdSessionNegotiationIntercepter::KivdSessionNegotiationIntercepter(Properties& properties, ServingSettings serving)
    : properties_(properties), serving_(serving), host_charset_(_rt::KivSystem::get_host_charset()) {}

void KivdSessionNegotiationIntercepter::bind_operation_handler(KivdSessionOperationHandler& handler) {
    if (operation_handler_)
        throw ZeltIllegalStateException(kSource);
    operation_handler_ = &handler;
}

void KivdSessionNegotiationIntercepter::set_session_handler(proto::KivpSessionHandler& handler) {
    session_handler_ = &handler;
    if (operation_handler_)
        operation_handler_->set_session_handler(handler);
}

void KivdSessionNegotiationIntercepter::on_next_msg(Properties& properties, Progress before, Message& message) {
    if (before == Progress::kWelcome && message.is_hello()) {
        auto& hello = message_cast<KivpHelloMessage>(message);
        if (converter_) {
            const ApplicationData data(properties, *converter_);
            data.add_app_attrs_to_hello(hello, welcome_version_);
            data.add_env_modifiers_to_hello(hello, welcome_version_);
        }
        add_to_hello(hello);
    } else if (before == Progress::kHello && message.is_response() && converter_) {
        ApplicationData(properties, *converter_)
            .add_app_attrs_to_response(message_cast<KivpResponseMessage>(message),
                                       get_session_handler().get_peer_proto_ver());
    }
    log_step("on_next_msg", before, message);
}

void KivdSessionNegotiationIntercepter::on_complete(Properties&, Progress before, Message& message) {
    log_step("on_complete", before, message);
}

void KivdSessionNegotiationIntercepter::on_completed(Properties&, Progress after, Message& message) {
    log_step("on_completed", after, message);
}

void KivdSessionNegotiationIntercepter::on_fail(Properties&, Progress before, Message& message) {
    log_step("on_fail", before, message);
}

void KivdSessionNegotiationIntercepter::on_failed(Properties&, Progress after, Message& message) {
    log_step("on_failed", after, message);
}

void KivdSessionNegotiationIntercepter::on_notify(Properties&, Progress before, Message& message) {
    log_step("on_notify", before, message);
}

void KivdSessionNegotiationIntercepter::on_notified(Properties& properties, Progress after, Message& message) {
    const bool greeting = after == Progress::kWelcome || after == Progress::kHello;
    if (greeting && properties.get_code_page() != 0)
        create_string_converter(properties.get_code_page());

    // A negotiation that has failed only has its refusal left to send, and may have no converter.
    if (get_session_handler().get_nego_result() == reason::kNone) {
        if (after == Progress::kWelcome && message.is_welcome())
            on_welcome_received(message);
        else if (after == Progress::kHello && message.is_hello())
            on_hello_received(message_cast<KivpHelloMessage>(message));
        else if (after == Progress::kResponse && message.is_response())
            ApplicationData(properties, get_string_converter())
                .read_app_attrs_from_response(message_cast<KivpResponseMessage>(message));
    }
    log_step("on_notified", after, message);
}

void KivdSessionNegotiationIntercepter::create_string_converter(std::uint16_t code_page) {
    converter_.emplace(host_charset_, code_page);
    if (operation_handler_)
        operation_handler_->set_string_converter(*converter_);
    get_session_handler().set_string_converter(*converter_);
}

void KivdSessionNegotiationIntercepter::on_welcome_received(const Message& welcome) {
    welcome_version_ = welcome.get_protocol_version();
    if (!properties_.get_auth_required())
        return;
    const LoginSettings& settings = login();
    const KivdStringConverter& converter = get_string_converter();

    if (auth_listener_) {
        proto::interaction::KivpAuthenticationEvent event;
        event.set_remote_host(properties_.get_remote_host());
        auth_listener_->on_authenticating(event);
    }
    if (settings.user_name.empty())
        properties_.request_username();
    else
        properties_.set_username(settings.user_name);
    properties_.set_username_bytes(converter.convert(properties_.get_username()));
    properties_.set_passphrase(settings.password);
    properties_.set_key_search_dir(settings.private_key_search_dir);
    properties_.set_key_file(settings.private_key_file);
}

void KivdSessionNegotiationIntercepter::on_hello_received(KivpHelloMessage& hello) {
    hello_version_ = hello.get_protocol_version();
    const KivdStringConverter& converter = get_string_converter();
    if (const auto& name = properties_.get_username_bytes(); name && properties_.get_auth_required())
        properties_.set_username(converter.invert(name->get_data()));

    const ApplicationData data(properties_, converter);
    data.read_app_attrs_from_hello(hello);
    data.read_env_modifiers_from_hello(hello);
}

void KivdSessionNegotiationIntercepter::modify_proto_ver(const char* log_prefix, KivpHelloMessage& hello,
                                                         const proto::version::FeatureSet& not_needed) const {
    if (login().no_earlier_serv_compat) {
        zelt_log_debug(kSource, "%s::no_modify_proto_ver no_earlier_serv_compat", log_prefix);
        return;
    }
    const Version announced = hello.get_protocol_version();
    log_version(log_prefix, "modify_proto_ver default=", announced);

    auto needed = KivpProtocolVersionUtility::all_features();
    std::erase_if(needed, [&](Feature feature) { return not_needed.contains(feature); });
    const Version lowest = KivpProtocolVersionUtility::min_version_for(needed, announced);

    if (lowest >= announced) {
        log_version(log_prefix, "no_modify_proto_ver ", lowest, ", identical_or_more");
    } else if (KivpProtocolVersionUtility::is_available(Feature::kVersionExtension, welcome_version_)) {
        hello.set_lowest_version(lowest);
        log_version(log_prefix, "send_modified_proto_ver ", lowest, ", via_hello_ext");
    } else {
        hello.set_protocol_version(lowest);
        log_version(log_prefix, "send_modified_proto_ver ", lowest);
    }
}

const KivdStringConverter& KivdSessionNegotiationIntercepter::get_string_converter() const {
    return require(kSource, converter_);
}

proto::KivpSessionHandler& KivdSessionNegotiationIntercepter::get_session_handler() const {
    return require(kSource, session_handler_);
}

const LoginSettings& KivdSessionNegotiationIntercepter::login() const {
    return require(kSource, login_);
}

bool KivdSessionNegotiationIntercepter::has_message_filters() const {
    return get_session_handler().has_secure_filters();
}

bool KivdSessionNegotiationIntercepter::get_responder_setting_b() const {
    return require(kSource, serving_).responder_setting_b;
}

transport::ConnectionTexts KivdSessionNegotiationIntercepter::get_connection_text() const {
    return session_handler_ ? session_handler_->get_connection_text() : transport::ConnectionTexts{};
}

std::string KivdSessionNegotiationIntercepter::get_user_text() const {
    return session_handler_ ? properties_.describe_user() : std::string();
}

}  // namespace _kiv::driver::_session
