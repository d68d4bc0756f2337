#include "protocol/session/interaction/default_handlers.h"

#include <string>

#include "product/services/signals.h"
#include "protocol/base/exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/terminal.h"
#include "runtime/core/strings.h"
#include "runtime/core/system.h"

namespace _kiv::proto::interaction::handler {
namespace {

using _kiv::driver::remove::interaction::printable_on_terminal;

constexpr std::size_t kLongestAnswer = 99;

enum class Echo { kOn, kOff };

bool is_signalled() noexcept {
    return _std::signal::stored_signal() != 0;
}

zelt::SecretText ask(const std::string& prompt, Echo echo) {
    zelt::_rt::zelt_flockfile();
    const zelt::ScopeExit unlock(zelt::_rt::zelt_funlockfile);
    zelt::SecretText answer;
    if (zelt_show_question(prompt, is_signalled))
        answer = echo == Echo::kOn ? zelt_read_answer(kLongestAnswer, is_signalled).value_or(zelt::SecretText())
                                   : zelt_read_password_noecho(kLongestAnswer, is_signalled);
    // Nobody else looks at signals during a negotiation, and an empty answer would be taken for the user's.
    if (_std::signal::is_sighup(_std::signal::stored_signal()))
        _std::signal::raise_default(SIGHUP);
    if (is_signalled())
        throw KivpException("_kiv::proto::interaction::handler", reason::kApplicationAborted);
    return answer;
}

std::string_view before_carriage_return(const zelt::SecretText& line) {
    return line.view().substr(0, line.view().find('\r'));
}

std::string passphrase_prompt(const KivpPassphraseInputEvent& event) {
    std::string prompt = event.get_target().empty() ? "" : event.get_target() + "\n";
    const bool names_user = !event.get_user_name().empty() && !event.get_remote_host().empty();
    if (names_user)
        prompt +=
            printable_on_terminal(event.get_user_name()) + "@" + printable_on_terminal(event.get_remote_host()) + "'s ";
    if (!event.get_prompt().empty())
        return prompt + event.get_prompt() + ":";
    return prompt + (names_user ? "password:" : "Password:");
}

std::string host_key_warning(const KivpKnownHostsKeyConfirmationEvent& event) {
    const char* const algorithm = event.get_fingerprint_algorithm().c_str();
    const char* const fingerprint = event.get_fingerprint().c_str();
    if (event.is_key_changed()) {
        return zelt::_rt::format_text(
            "!![WARNING] A server key might be changed or unexpected key might be requested.!!\n"
            "A new RSA key fingerprint is %s:%s\n"
            "If your are not sure about that change please contact your system administrator.\n"
            "Or continue if you are sure.\n",
            algorithm, fingerprint);
    }
    if (event.is_host_unknown()) {
        return zelt::_rt::format_text(
            "A secure connection for host %s can't be established.\n"
            "RSA key fingerprint is %s: %s.\n",
            printable_on_terminal(event.get_host_name()).c_str(), algorithm, fingerprint);
    }
    throw zelt::util::interaction::ZeltInteractionException(
        "_kiv::proto::interaction::handler::KivpKnownHostsKeyConfirmationEventDeafultHandler");
}

std::string proxy_login_prompt(const KivpWebSocketProxyAuthenticationEvent& event) {
    std::string prompt = "Login as for an HTTP proxy";
    if (!event.get_name().empty())
        prompt += " (" + event.get_name() + ")";
    if (!event.get_realm().empty())
        prompt += " of " + printable_on_terminal(event.get_realm());
    return prompt + ":";
}

}  // namespace

KivpUsernameInputEventDefaultHandler& KivpUsernameInputEventDefaultHandler::get_instance() {
    static KivpUsernameInputEventDefaultHandler instance;
    return instance;
}

std::unique_ptr<KivpUsernameInputEventResponse> KivpUsernameInputEventDefaultHandler::handle_event(
    const KivpUsernameInputEvent& /*event*/) {
    return KivpUsernameInputEventResponse::create(before_carriage_return(ask("Login as:", Echo::kOn)));
}

KivpPassphraseInputEventDefaultHandler& KivpPassphraseInputEventDefaultHandler::get_instance() {
    static KivpPassphraseInputEventDefaultHandler instance;
    return instance;
}

std::unique_ptr<KivpPassphraseInputEventResponse> KivpPassphraseInputEventDefaultHandler::handle_event(
    const KivpPassphraseInputEvent& event) {
    return KivpPassphraseInputEventResponse::create(ask(passphrase_prompt(event), Echo::kOff).view());
}

KivpKnownHostsKeyConfirmationEventDefaultHandler& KivpKnownHostsKeyConfirmationEventDefaultHandler::get_instance() {
    static KivpKnownHostsKeyConfirmationEventDefaultHandler instance;
    return instance;
}

std::unique_ptr<KivpKnownHostsKeyConfirmationEventResponse>
KivpKnownHostsKeyConfirmationEventDefaultHandler::handle_event(const KivpKnownHostsKeyConfirmationEvent& event) {
    const zelt::SecretText answer =
        ask(host_key_warning(event) + "Are you sure you want to continue connecting [yes/no] ?", Echo::kOn);
    return KivpKnownHostsKeyConfirmationEventResponse::create(zelt::_rt::starts_with_ignore_case(answer.view(), "y"));
}

std::unique_ptr<KivpWebSocketProxyAuthenticationEventResponse>
KivpWebSocketProxyAuthenticationEventDefaultHandler::handle_event(const KivpWebSocketProxyAuthenticationEvent& event) {
    // Secondary channels connect side by side. The lock is recursive, and here also guards the kept answer.
    zelt::_rt::zelt_flockfile();
    const zelt::ScopeExit unlock(zelt::_rt::zelt_funlockfile);
    if (!answer_) {
        const zelt::SecretText user_name = ask(proxy_login_prompt(event), Echo::kOn);
        const zelt::SecretText password = ask("Password for the proxy:", Echo::kOff);
        answer_ = KivpWebSocketProxyAuthenticationEventResponse::create(before_carriage_return(user_name),
                                                                        before_carriage_return(password));
    }
    return answer_->clone();
}

}  // namespace _kiv::proto::interaction::handler
