/*
 * Carries progress reports from the code that does the work to whoever listens. Each event class
 * is a plain value holder: the raiser fills it through setters, then passes it by const reference
 * to a method of the matching listener interface, which reads it through getters. The setters
 * check nothing, and a field that was not set keeps its default. Which listener method is called
 * tells what happened; the event only supplies the details.
 */
#pragma once

// What a session tells its user. An event is built on the stack and lives only for the calls; whoever raises it holds
// a pointer to the listener, and null means that nobody is told.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/base/reason.h"
#include "runtime/io/interaction.h"

namespace _kiv::proto::msg {
// A forward declaration is enough because the event below merely stores a pointer. A listener that
// looks inside the message must include the message's own header.
class KivpMessage;
}

namespace _kiv::proto::interaction {

// The result starts at 0, which is also what getaddrinfo returns on success. The number alone
// therefore does not show that a lookup has ended; the listener method does.
class KivpHostnameResolutionEvent final : public zelt::util::interaction::ZeltNotificationEvent {
public:
    const std::string& get_host_name() const noexcept { return host_name_; }
    std::uint16_t get_port() const noexcept { return port_; }
    /// What `getaddrinfo` returned.
    int get_result() const noexcept { return result_; }

    // Name and port are replaced together, so the event cannot pair a new host with an old port.
    // An earlier result stays as it is.
    void set_target(std::string host_name, std::uint16_t port) {
        host_name_ = std::move(host_name);
        port_ = port;
    }
    void set_result(int result) noexcept { result_ = result; }

private:
    std::string host_name_;
    std::uint16_t port_ = 0;
    int result_ = 0;
};

// One class serves all steps of a connection, so a listener must expect empty texts and zeros for
// whatever was not known or did not apply at that step.
class KivpConnectionEvent final : public zelt::util::interaction::ZeltNotificationEvent {
public:
    const std::string& get_address() const noexcept { return address_; }
    std::uint16_t get_port() const noexcept { return port_; }
    // The number is kept in the event, so it stays readable after a listener's own calls have
    // changed the thread's errno.
    int get_errno() const noexcept { return error_number_; }
    const std::string& get_wss_cipher_name() const noexcept { return wss_cipher_name_; }
    const std::string& get_wss_cipher_desc() const noexcept { return wss_cipher_desc_; }

    void set_address(std::string address) { address_ = std::move(address); }
    void set_port(std::uint16_t port) noexcept { port_ = port; }
    void set_errno(int error_number) noexcept { error_number_ = error_number; }
    void set_wss_cipher_name(std::string name) { wss_cipher_name_ = std::move(name); }
    void set_wss_cipher_desc(std::string description) { wss_cipher_desc_ = std::move(description); }

private:
    std::string address_;
    std::uint16_t port_ = 0;
    int error_number_ = 0;
    std::string wss_cipher_name_;
    std::string wss_cipher_desc_;
};

// An unset passphrase differs from an empty one: get_passphrase gives nullopt in the first case
// and an empty text in the second.
class KivpAuthenticationEvent final : public zelt::util::interaction::ZeltNotificationEvent {
public:
    const std::string& get_remote_host() const noexcept { return remote_host_; }
    const std::string& get_user_name() const noexcept { return user_name_; }
    /// Wiped with the event.
    const std::optional<zelt::SecretText>& get_passphrase() const noexcept { return passphrase_; }
    Reason get_result() const noexcept { return result_; }

    void set_remote_host(std::string host) { remote_host_ = std::move(host); }
    void set_user_name(std::string name) { user_name_ = std::move(name); }
    // An earlier passphrase is destroyed before the new one is built, so the argument must not be
    // a view into the one stored here.
    void set_passphrase(std::string_view passphrase) { passphrase_.emplace(passphrase); }
    void set_result(Reason result) noexcept { result_ = result; }

private:
    std::string remote_host_;
    std::string user_name_;
    std::optional<zelt::SecretText> passphrase_;
    Reason result_ = reason::kNone;
};

// The sequence number ties the reports about one operation together, since the event carries no
// reference to the operation itself.
class KivpOperationEvent final : public zelt::util::interaction::ZeltNotificationEvent {
public:
    std::uint16_t get_opseq() const noexcept { return opseq_; }
    std::uint8_t get_op_type() const noexcept { return op_type_; }
    Reason get_status() const noexcept { return status_; }

    void set_opseq(std::uint16_t opseq) noexcept { opseq_ = opseq; }
    void set_op_type(std::uint8_t type) noexcept { op_type_ = type; }
    void set_status(Reason status) noexcept { status_ = status; }

private:
    std::uint16_t opseq_ = 0;
    std::uint8_t op_type_ = 0;
    // Stays kNone unless the raiser sets it, so a listener should not take kNone for a reported
    // status.
    Reason status_ = reason::kNone;
};

// The texts may be empty. Those about the host key come from the certificate handler's
// report_host_key, which fills them only if its verify has produced them.
class KivpSessionEvent final : public zelt::util::interaction::ZeltNotificationEvent {
public:
    Reason get_reason() const noexcept { return reason_; }
    const std::string& get_host_key_description() const noexcept { return host_key_description_; }
    /// "SHA256:" and the fingerprint.
    const std::string& get_host_key_fingerprint() const noexcept { return host_key_fingerprint_; }
    /// The cipher's name and, when messages carry a MAC, "/" and its name.
    const std::string& get_security_description() const noexcept { return security_description_; }

    void set_reason(Reason reason) noexcept { reason_ = reason; }
    void set_host_key_description(std::string text) { host_key_description_ = std::move(text); }
    void set_host_key_fingerprint(std::string text) { host_key_fingerprint_ = std::move(text); }
    void set_security_description(std::string text) { security_description_ = std::move(text); }

private:
    Reason reason_ = reason::kNone;
    std::string host_key_description_;
    std::string host_key_fingerprint_;
    std::string security_description_;
};

/// Borrows its message.
class KivpMessageEvent final : public zelt::util::interaction::ZeltNotificationEvent {
public:
    // Without an argument the event holds null until set_message is called, so get_message can
    // return null.
    explicit KivpMessageEvent(const msg::KivpMessage* message = nullptr) noexcept : message_(message) {}

    const msg::KivpMessage* get_message() const noexcept { return message_; }
    // Ownership does not pass to the event. The message must stay alive until the listener has
    // returned, and a listener that needs its content later must copy it during the call.
    void set_message(const msg::KivpMessage* message) noexcept { message_ = message; }

private:
    const msg::KivpMessage* message_;
};

namespace listener {

// Both methods get the same event class; get_result has a meaning only in on_resolved.
class KivpHostnameResolutionEventListener {
public:
    virtual ~KivpHostnameResolutionEventListener() = default;

    virtual void on_resolving(const KivpHostnameResolutionEvent& event) = 0;
    virtual void on_resolved(const KivpHostnameResolutionEvent& event) = 0;
};

/// The steps of a TCP connection, in their order. Xarn leaves out the first. WebSocket raises only `on_connecting`,
/// then `on_connected`, `on_socket_opened` and `on_socket_setup`, or the failure.
class KivpConnectionEventListener {
public:
    virtual ~KivpConnectionEventListener() = default;

    virtual void on_connect_started(const KivpConnectionEvent& event) = 0;
    virtual void on_socket_created(const KivpConnectionEvent& event) = 0;
    virtual void on_socket_opened(const KivpConnectionEvent& event) = 0;
    virtual void on_socket_setup(const KivpConnectionEvent& event) = 0;
    virtual void on_connecting(const KivpConnectionEvent& event) = 0;
    virtual void on_connected(const KivpConnectionEvent& event) = 0;
    virtual void on_connect_failed(const KivpConnectionEvent& event) = 0;

    // No connection raises these itself.
    virtual void on_closing(const KivpConnectionEvent&) {}
    // The empty bodies spare a listener from overriding these, whereas the pure methods above must
    // be implemented before the class can be instantiated.
    virtual void on_closed(const KivpConnectionEvent&) {}
    virtual void on_close_failed(const KivpConnectionEvent&) {}
    virtual void on_disconnected(const KivpConnectionEvent&) {}
};

class KivpAuthenticationEventListener {
public:
    virtual ~KivpAuthenticationEventListener() = default;

    /// Only the remote host is set.
    virtual void on_authenticating(const KivpAuthenticationEvent& event) = 0;
    // The choice between this method and on_authentication_failed gives the outcome; the event has
    // no separate flag for it and can add only a reason.
    virtual void on_authenticated(const KivpAuthenticationEvent& event) = 0;
    virtual void on_authentication_failed(const KivpAuthenticationEvent& event) = 0;
};

// Calls about several operations may reach one listener, which can tell them apart by get_opseq.
class KivpOperationEventListener {
public:
    virtual ~KivpOperationEventListener() = default;

    virtual void on_op_negotiating(const KivpOperationEvent& event) = 0;
    virtual void on_op_negotiated(const KivpOperationEvent& event) = 0;
    virtual void on_op_rejected(const KivpOperationEvent& event) = 0;
    virtual void on_op_loaded(const KivpOperationEvent& event) = 0;
    /// No session raises this itself.
    virtual void on_op_unloading(const KivpOperationEvent&) {}
    virtual void on_op_unloaded(const KivpOperationEvent& event) = 0;
};

// The calls carry no reference to the session. A listener that serves several sessions needs its
// own means of telling them apart.
class KivpSessionEventListener {
public:
    virtual ~KivpSessionEventListener() = default;

    virtual void on_negotiating(const KivpSessionEvent& event) = 0;
    virtual void on_established(const KivpSessionEvent& event) = 0;
    virtual void on_failed(const KivpSessionEvent& event) = 0;

    // No session raises these itself.
    virtual void on_closing(const KivpSessionEvent&) {}
    virtual void on_closed(const KivpSessionEvent&) {}
};

/// Called from the session's sending, receiving and filtering threads, possibly at the same time.
class KivpMessageEventListener {
public:
    // An implementation must guard the state that its methods share. The calls run on the
    // session's own threads, so a slow method holds up the work of the thread that made the call.
    virtual ~KivpMessageEventListener() = default;

    /// The message waits to be sent.
    virtual void on_msg_outgoing(const KivpMessageEvent& event) = 0;
    virtual void on_msg_sent(const KivpMessageEvent& event) = 0;
    // The event names the message but has no field for the cause of the failure.
    virtual void on_msg_send_failed(const KivpMessageEvent& event) = 0;
    virtual void on_msg_received(const KivpMessageEvent& event) = 0;
    /// The session, or the operation it belongs to, has processed the message.
    virtual void on_msg_notified(const KivpMessageEvent& event) = 0;
};

}  // namespace listener
}  // namespace _kiv::proto::interaction
