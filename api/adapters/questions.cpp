#include "api/adapters/questions.h"

#include <optional>
#include <type_traits>

#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace kiv::_mod {
namespace {

using _kiv::driver::remove::interaction::KivdrRemoveConfirmationEvent;
using _kiv::driver::remove::interaction::KivdrRemoveConfirmationEventResponse;

/// The handler's answer to `ask`, if it gives one.
template <class Handler, class Ask>
auto answer_of(const char* source, const char* subject, Handler* handler, Ask ask)
    -> std::optional<std::invoke_result_t<Ask, Handler&>> {
    try {
        if (handler)
            return ask(*handler);
    } catch (const std::exception& failure) {
        zelt_log_info(source, "Returning no response on request of %s because of an user thrown exception : %s.",
                      subject, failure.what());
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<question::KivpUsernameInputEventResponse> KivpUsernameInputEventAPIHandler::handle_event(
    const question::KivpUsernameInputEvent& event) {
    std::string extra;
    const auto name = answer_of(kSource, "user name", target_, [&](auto& handler) {
        return handler.request_username(event.get_remote_host(), extra);
    });
    return name ? question::KivpUsernameInputEventResponse::create(*name) : nullptr;
}

std::unique_ptr<question::KivpPassphraseInputEventResponse> KivpPassphraseInputEventAPIHandler::handle_event(
    const question::KivpPassphraseInputEvent& event) {
    std::string extra;
    auto passphrase = answer_of(kSource, "pass phrase", target_, [&](auto& handler) {
        return handler.request_passphrase(event.get_remote_host(), event.get_user_name(), event.get_prompt(),
                                          event.get_target(), extra);
    });
    if (!passphrase)
        return nullptr;
    const zelt::ScopeExit wipe([&] { zelt::_rt::zelt_string_wipe(*passphrase); });
    return question::KivpPassphraseInputEventResponse::create(*passphrase);
}

std::unique_ptr<question::KivpKnownHostsKeyConfirmationEventResponse>
KivpKnownHostsKeyConfirmationEventAPIHandler::handle_event(const question::KivpKnownHostsKeyConfirmationEvent& event) {
    std::string extra;
    const auto trusted = answer_of(kSource, "unknown server key", target_, [&](auto& handler) {
        return handler.confirm_host_key(event.get_host_name(), event.get_fingerprint_algorithm(),
                                        event.get_fingerprint(), event.is_host_unknown(), event.is_key_changed(),
                                        extra);
    });
    return trusted ? question::KivpKnownHostsKeyConfirmationEventResponse::create(*trusted) : nullptr;
}

KivdrrRemoveConfirmationEventAPIHandler::Response KivdrrRemoveConfirmationEventAPIHandler::handle_confirmation(
    const KivdrRemoveConfirmationEvent& event) {
    const auto allowed = answer_of(kSource, "confirmation on removing", target_, [&](auto& handler) {
        return handler.confirm_remove(event.get_path(), event.is_directory(), event.is_entering_directory(),
                                      event.is_leaving_directory(), event.is_write_protected());
    });
    return allowed ? KivdrRemoveConfirmationEventResponse::create(*allowed) : nullptr;
}

std::unique_ptr<KivpSecurityHandler> KivpSecurityHandler::create(interaction::KivSecurityInteractionHandler* handler) {
    return zelt::_rt::translate_bad_alloc("kiv::_mod::KivpSecurityHandler",
                                          [handler] { return std::make_unique<KivpSecurityHandler>(handler); });
}

}  // namespace kiv::_mod
