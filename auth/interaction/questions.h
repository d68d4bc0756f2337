/*
 * Defines the questions put to a user and the path of an answer. The asker fills an event and
 * gives it to a handler, either through the general handle, which checks the event's class, or
 * straight to the typed handle_event. The handler returns a response that the asker owns, or null
 * for no answer. Responses can be read through their typed getters or through the base class's
 * get_input and is_confirmed. Listeners observe the exchange and cannot change the answer, as they
 * receive const references.
 */
#pragma once

// What a session cannot answer itself. Each question is an event, built on the stack for the one call; a handler, which
// may keep the session's thread waiting; and the handler's response.

#include <memory>
#include <string>
#include <string_view>

#include "runtime/io/interaction.h"

namespace _kiv::proto::interaction {

class KivpUsernameInputEvent final : public zelt::util::interaction::ZeltInputEvent {
public:
    const std::string& get_remote_host() const noexcept { return remote_host_; }
    void set_remote_host(std::string host) { remote_host_ = std::move(host); }

private:
    std::string remote_host_;
};

// Keeps its own copy of the name, so the text passed in may go away once the response is built.
class KivpUsernameInputEventResponse final : public zelt::util::interaction::ZeltInputEventResponse {
public:
    explicit KivpUsernameInputEventResponse(std::string_view user_name) : user_name_(user_name) {}
    static std::unique_ptr<KivpUsernameInputEventResponse> create(std::string_view user_name) {
        return std::make_unique<KivpUsernameInputEventResponse>(user_name);
    }

    const std::string& get_user_name() const noexcept { return user_name_; }
    // Wraps the name in a new SecretText at each call, because the base class hands out every
    // input in that form. Code that knows the concrete type can use get_user_name instead.
    zelt::SecretText get_input() const override { return zelt::SecretText(user_name_); }

private:
    std::string user_name_;
};

/// Host and user are empty when they are not to be shown.
class KivpPassphraseInputEvent final : public zelt::util::interaction::ZeltInputEvent {
public:
    const std::string& get_remote_host() const noexcept { return remote_host_; }
    const std::string& get_user_name() const noexcept { return user_name_; }
    // The prompt and the target are free texts; nothing here combines them with host or user, so
    // that is left to the handler.
    const std::string& get_prompt() const noexcept { return prompt_; }
    const std::string& get_target() const noexcept { return target_; }

    void set_remote_host(std::string host) { remote_host_ = std::move(host); }
    void set_user_name(std::string name) { user_name_ = std::move(name); }
    void set_prompt(std::string prompt) { prompt_ = std::move(prompt); }
    void set_target(std::string target) { target_ = std::move(target); }

private:
    std::string remote_host_;
    std::string user_name_;
    std::string prompt_;
    std::string target_;
};

// The passphrase is held as SecretText and has no typed getter, so get_input is the way to read
// it.
class KivpPassphraseInputEventResponse final : public zelt::util::interaction::ZeltInputEventResponse {
public:
    explicit KivpPassphraseInputEventResponse(std::string_view passphrase) : passphrase_(passphrase) {}
    static std::unique_ptr<KivpPassphraseInputEventResponse> create(std::string_view passphrase) {
        return std::make_unique<KivpPassphraseInputEventResponse>(passphrase);
    }

    // Returns by value, so the caller's SecretText is separate from the one kept here and the
    // response can be read again.
    zelt::SecretText get_input() const override { return passphrase_; }

private:
    zelt::SecretText passphrase_;
};

/// Whether to trust a host key that known_hosts does not list. Exactly one of the two flags is set.
class KivpKnownHostsKeyConfirmationEvent final : public zelt::util::interaction::ZeltConfirmationEvent {
public:
    const std::string& get_host_name() const noexcept { return host_name_; }
    const std::string& get_fingerprint_algorithm() const noexcept { return fingerprint_algorithm_; }
    const std::string& get_fingerprint() const noexcept { return fingerprint_; }
    // For a new host this is true and is_key_changed false; for a host whose recorded key differs
    // it is the reverse. A handler can word its warning accordingly.
    bool is_host_unknown() const noexcept { return host_unknown_; }
    bool is_key_changed() const noexcept { return key_changed_; }

    void set_host_name(std::string name) { host_name_ = std::move(name); }
    void set_fingerprint_algorithm(std::string name) { fingerprint_algorithm_ = std::move(name); }
    void set_fingerprint(std::string fingerprint) { fingerprint_ = std::move(fingerprint); }
    // Neither flag's setter touches the other flag, and both start false. The asker has to keep
    // them exclusive, above all when it reuses an event.
    void set_host_unknown(bool unknown) noexcept { host_unknown_ = unknown; }
    void set_key_changed(bool changed) noexcept { key_changed_ = changed; }

private:
    std::string host_name_;
    std::string fingerprint_algorithm_;
    std::string fingerprint_;
    bool host_unknown_ = false;
    bool key_changed_ = false;
};

// A response holding false is an explicit refusal. That differs from a null response, which means
// that no answer was given.
class KivpKnownHostsKeyConfirmationEventResponse final : public zelt::util::interaction::ZeltConfirmationEventResponse {
public:
    explicit KivpKnownHostsKeyConfirmationEventResponse(bool accepted) noexcept : accepted_(accepted) {}
    static std::unique_ptr<KivpKnownHostsKeyConfirmationEventResponse> create(bool accepted) {
        return std::make_unique<KivpKnownHostsKeyConfirmationEventResponse>(accepted);
    }

    bool is_confirmed() const override { return accepted_; }

private:
    bool accepted_;
};

/// An HTTP proxy wants credentials.
class KivpWebSocketProxyAuthenticationEvent final : public zelt::util::interaction::ZeltInputEvent {
public:
    const std::string& get_name() const noexcept { return name_; }
    const std::string& get_realm() const noexcept { return realm_; }

    void set_name(std::string name) { name_ = std::move(name); }
    void set_realm(std::string realm) { realm_ = std::move(realm); }

private:
    std::string name_;
    std::string realm_;
};

// Holds two texts, which the single value of get_input cannot express. Callers must know this type
// and use its two getters.
class KivpWebSocketProxyAuthenticationEventResponse final : public zelt::util::interaction::ZeltInputEventResponse {
public:
    KivpWebSocketProxyAuthenticationEventResponse(std::string_view user_name, std::string_view password)
        : user_name_(user_name), password_(password) {}
    static std::unique_ptr<KivpWebSocketProxyAuthenticationEventResponse> create(std::string_view user_name,
                                                                                 std::string_view password) {
        return std::make_unique<KivpWebSocketProxyAuthenticationEventResponse>(user_name, password);
    }
    // Builds a second response from the two texts, with storage of its own. The view of the
    // password is needed only during the call, while this object is alive.
    std::unique_ptr<KivpWebSocketProxyAuthenticationEventResponse> clone() const {
        return create(user_name_, password_.view());
    }

    const std::string& get_user_name() const noexcept { return user_name_; }
    // The reference is valid only as long as the response lives, so a caller that keeps the
    // password beyond that must copy it.
    const zelt::SecretText& get_password() const noexcept { return password_; }
    /// The answer is two texts, so this one throws `ZeltRuntimeException`.
    zelt::SecretText get_input() const override {
        throw zelt::_rt::ZeltRuntimeException(
            "_kiv::proto::interaction::KivpWebSocketProxyAuthenticationEventResponse");
    }

private:
    std::string user_name_;
    zelt::SecretText password_;
};

namespace handler {

/// The handler of one kind of question. Implement `handle_event`; whoever holds the typed event may call it directly.
template <zelt::_rt::TypeText Name, class Event, class Response>
class QuestionHandler : public zelt::util::interaction::ZeltInteractiveEventHandler {
public:
    /// An event of another class raises `ZeltIllegalArgumentException`.
    std::unique_ptr<zelt::util::interaction::ZeltInteractiveEventResponse> handle(
        const zelt::util::interaction::ZeltInteractiveEvent& event) final {
        // handle_as checks the event's class, using the handler's name for the error, and passes
        // the typed event to the lambda. That calls the virtual handle_event, so the subclass's
        // answer comes back as a pointer to the base response. The method is final, which keeps
        // the check in force for every subclass.
        return handle_as<Event, Response>(Name.text, event, [this](const Event& typed) { return handle_event(typed); });
    }

    /// Null when the question goes unanswered.
    virtual std::unique_ptr<Response> handle_event(const Event& event) = 0;
};

// A class of its own, not an alias, so that concrete handlers derive from a named type and the
// name in its errors matches that type.
class KivpUsernameInputEventHandler
    : public QuestionHandler<"_kiv::proto::interaction::handler::KivpUsernameInputEventHandler", KivpUsernameInputEvent,
                             KivpUsernameInputEventResponse> {};

class KivpPassphraseInputEventHandler
    : public QuestionHandler<"_kiv::proto::interaction::handler::KivpPassphraseInputEventHandler",
                             KivpPassphraseInputEvent, KivpPassphraseInputEventResponse> {};

// KivpSessionServerCertHandler keeps a reference to one of these, so an implementation must
// outlive it.
class KivpKnownHostsKeyConfirmationEventHandler
    : public QuestionHandler<"_kiv::proto::interaction::handler::KivpKnownHostsKeyConfirmationEventHandler",
                             KivpKnownHostsKeyConfirmationEvent, KivpKnownHostsKeyConfirmationEventResponse> {};

class KivpWebSocketProxyAuthenticationEventHandler
    : public QuestionHandler<"_kiv::proto::interaction::handler::KivpWebSocketProxyAuthenticationEventHandler",
                             KivpWebSocketProxyAuthenticationEvent, KivpWebSocketProxyAuthenticationEventResponse> {};

}  // namespace handler

namespace listener {

/// Is told before a question goes to its handler, and again when an answer has come back.
template <class Event, class Response>
class QuestionListener {
public:
    virtual ~QuestionListener() = default;

    // The event lives only for the question, so a listener that wants to relate the answer to it
    // must copy what it needs here; on_responded does not get the event.
    virtual void on_requested(const Event& event) = 0;
    // Takes a reference, so there is nothing to pass when the handler returned null. Not every
    // on_requested need be followed by this call.
    virtual void on_responded(const Response& response) = 0;
};

class KivpUsernameInputEventListener : public QuestionListener<KivpUsernameInputEvent, KivpUsernameInputEventResponse> {
};

// The response gives access to the passphrase through get_input, so an implementation should keep
// it out of logs.
class KivpPassphraseInputEventListener
    : public QuestionListener<KivpPassphraseInputEvent, KivpPassphraseInputEventResponse> {};

}  // namespace listener
}  // namespace _kiv::proto::interaction
