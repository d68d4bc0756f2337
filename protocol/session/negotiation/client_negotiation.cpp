#include "protocol/session/negotiation/client_negotiation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "crypto/exceptions.h"
#include "product/services/system.h"
#include "protocol/base/version_features.h"
#include "protocol/base/version_manager.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/welcome.h"
#include "protocol/session/interaction/default_handlers.h"
#include "protocol/session/negotiation/decisions.h"
#include "protocol/session/negotiation/hello_flags.h"
#include "protocol/session/paths/code_pages.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using interaction::handler::KivpKnownHostsKeyConfirmationEventDefaultHandler;
using msg::ChallengeKind;
using msg::KivpHelloMessage;
using msg::KivpRequestMessage;
using msg::KivpResponseMessage;
using msg::KivpWelcomeMessage;
using msg::MessageLevel;
using msg::MessageRef;
using Credential = KivpWelcomeMessage::Credential;

constexpr char kSource[] = "_kiv::proto::KivpSessionHandler";

security::KivpSessionServerCertHandler::Confirmation& confirmation_of(const ClientInteraction& interaction) {
    return interaction.host_key_confirmation ? *interaction.host_key_confirmation
                                             : KivpKnownHostsKeyConfirmationEventDefaultHandler::get_instance();
}

}  // namespace

ClientNegotiation::ClientNegotiation(KivpSessionHandler& session, const ClientInteraction& interaction)
    : Negotiation(session, Peer::kRemote),
      auth_listener_(interaction.authentication),
      server_cert_handler_(security::KivpSessionServerCertHandler::create(properties_.get_server_verification(),
                                                                          confirmation_of(interaction))),
      auth_handler_(security::KivpSessionClientAuthHandler::create(*keys_, properties_)),
      key_exchange_(security::KivpKeyExchangeHandler::create(properties_, *keys_, nullptr, auth_handler_.get())) {
    determine_curdir_client();
}

ClientNegotiation::ClientNegotiation(KivpSessionHandler& session) : Negotiation(session, Peer::kInProcess) {
    determine_curdir_client();
}

void ClientNegotiation::determine_curdir_client() {
    if (!properties_.get_curdir().empty()) {
        zelt_log_debug(kSource, "determine_curdir_client skipped [already_set].%s", properties_.get_curdir().c_str());
        return;
    }
    // A client can do without, so a directory that has been removed is no error.
    std::array<char, PATH_MAX> path{};
    if (getcwd(path.data(), path.size()))
        properties_.set_curdir(path.data());
    zelt_log_debug(kSource, "determine_curdir_client done %s", properties_.get_curdir().c_str());
}

void ClientNegotiation::notify_welcome_msg(KivpWelcomeMessage& welcome) {
    properties_.set_peer_proto_ver(welcome.get_protocol_version());
    choose_code_page(welcome);

    const msg::ChallengeFlags challenge = welcome.get_challenge_flags().value_or(msg::ChallengeFlags{});
    if (challenge.authentication_required && (challenge.kind != ChallengeKind::kOne || is_loopback()))
        throw KivpException(kSource, reason::kProtocolInternalError);
    properties_.set_auth_required(challenge.authentication_required);

    if (!is_loopback())
        collect_server_cert_and_chain(welcome);
}

void ClientNegotiation::choose_code_page(const KivpWelcomeMessage& welcome) {
    std::vector<std::uint16_t> offered;
    for (std::size_t i = 0; i < welcome.get_encoding_count(); ++i) {
        offered.push_back(welcome.get_encoding_at(i));
        zelt_log_debug(kSource, "notify_welcome_msg encoding=%u", offered.back());
    }
    const auto& own = properties_.get_encodings();
    const auto common = std::ranges::find_first_of(own, offered);
    properties_.set_code_page(common != own.end() ? *common : driver::kUtf8CodePage);
    zelt_log_debug(kSource, "notify_welcome_msg code_page=%u", properties_.get_code_page());
}

void ClientNegotiation::collect_server_cert_and_chain(KivpWelcomeMessage& welcome) {
    welcome.rewind_credentials();
    if (!welcome.has_more_credentials()) {
        if (server_cert_handler_->is_server_cert_security_required()) {
            throw KivpException(kSource,
                                "RequireServerCertifycateSecurity is on, but the server did not send any keys for the "
                                "security required.",
                                reason::kKeyExchangeRequired);
        }
        zelt_log_debug(kSource, "collect_server_cert_and_chain skipped [nothing_received].");
        return;
    }
    try {
        load_credentials(welcome);
        verify_and_make_keys();
    } catch (const zelt::security::ZeltGeneralSecurityException& cause) {
        throw KivpException(kSource, cause);
    }
}

void ClientNegotiation::load_credentials(KivpWelcomeMessage& welcome) {
    welcome.next_credential();
    const Credential& own = *welcome.get_current_credential();
    if (own.has_flags(Credential::kCertificate))
        server_cert_handler_->set_server_certificate(own.get_encoded());
    else if (own.has_flags(Credential::kPublicKey))
        server_cert_handler_->set_host_key(own.get_encoded());
    else
        throw KivpException(kSource);
    server_cert_handler_->set_session_public_key(own.get_signature_first());
    server_cert_handler_->set_signature(own.get_signature_second());
    zelt_log_debug(kSource, "collect_server_cert_and_chain server_cert_msg_sig_loaded (%zu, %zu, %zu).",
                   own.get_encoded_length(), own.get_signature_first_length(), own.get_signature_second_length());

    while (welcome.has_more_credentials()) {
        welcome.next_credential();
        server_cert_handler_->add_chain_certificate(welcome.get_credential_encoded());
        zelt_log_debug(kSource, "collect_server_cert_and_chain chain_loaded (%zu).",
                       welcome.get_credential_encoded_length());
    }
}

void ClientNegotiation::verify_and_make_keys() {
    if (!server_cert_handler_->verify()) {
        if (server_cert_handler_->is_server_cert_security_required() || server_cert_handler_->is_invalid_cert_fatal()) {
            throw KivpException(
                kSource, "The server certificate is invalid and stop the transfer subject to security constraints.",
                reason::kKeyExchangeRequired);
        }
        zelt_log_info(kSource,
                      "The server certificate is invalid. So no server certificate security will be used in this "
                      "session.");
        return;
    }
    zelt_log_debug(kSource, "collect_server_cert_and_chain server_cert_valid [ready_to_make_sec].");
    key_exchange_pending_ = keys_->generate_master_key(server_cert_handler_->get_verified_key());
    if (!key_exchange_pending_)
        zelt_log_debug(kSource, "collect_server_cert_and_chain skipped [no_gen_protected_key_performed].");
}

MessageRef<KivpHelloMessage> ClientNegotiation::next_hello_msg() {
    auto hello = KivpHelloMessage::create(MessageLevel::kSession);
    hello->set_application_type(properties_.get_app_type());
    hello->add_session_options(properties_.get_sess_opts());
    zelt_log_debug(kSource, "next_hello_msg app_type=%u, sess_opts=%08x.", properties_.get_app_type(),
                   properties_.get_sess_opts());
    if (properties_.get_sch_option())
        hello->add_session_flags(hello_flag::kSchOption);
    if (properties_.get_wait_for_secondaries())
        hello->add_session_flags(hello_flag::kWaitForSecondaries);
    hello->set_session_property_id(properties_.get_xarn_cong_mode_req());
    hello->add_encoding(properties_.get_code_page());
    decisions::put_offers(properties_, *hello);

    put_no_application_io(*hello);
    if (properties_.get_auth_required()) {
        put_user_name(*hello);
        // A public-key answer's signature takes longer than the rest of the login on this side, so it is made while
        // the server works on the key exchange.
        if (auth_handler_ && get_nego_abort_reason() == reason::kNone)
            auth_handler_->sign_ahead(properties_.get_key_search_dir(), properties_.get_key_file(),
                                      properties_.get_username());
    }
    if (std::exchange(key_exchange_pending_, false))
        key_exchange_->put_key_exchange_request(*hello);
    zelt_log_debug(kSource, "next_hello_msg shared_key_len=%zu", hello->get_key_exchange_key_length());
    return hello;
}

void ClientNegotiation::put_no_application_io(KivpHelloMessage& hello) const {
    using version::Feature;
    const NoApplicationIO files = properties_.get_noaio();
    if (properties_.has_sess_opts(session_option::kNoApplicationIO) && files.file_count != 0)
        hello.set_no_app_io_values(files.file_count, files.file_size);
    if (!version::KivpProtocolVersionUtility::is_available(Feature::kNoApplicationIO, properties_.get_peer_proto_ver()))
        return;
    if (files.flag_a)
        hello.add_no_app_io_flags(hello_flag::kNoAioA);
    if (files.flag_b)
        hello.add_no_app_io_flags(hello_flag::kNoAioB);
    if (files.flag_c)
        hello.add_no_app_io_flags(hello_flag::kNoAioC);
    if (files.extra != 0)
        hello.set_no_app_io_extra(files.extra);
}

void ClientNegotiation::put_user_name(KivpHelloMessage& hello) {
    const std::optional<KivpString>& name = properties_.get_username_bytes();
    if (!name || properties_.get_username().empty()) {
        zelt_log_info(kSource, "No username was found thought the server require authentication.");
        fail(reason::kAuthenticationRequired);
        hello.set_abort(get_nego_abort_reason());
    }
    if (name)
        hello.set_challenge_response(ChallengeKind::kOne, {}, name->get_data());
}

bool ClientNegotiation::accept_resp_msg(const KivpResponseMessage& response) {
    if (!response.has_status_flags(KivpResponseMessage::kNegotiation)) {
        fail(reason::kNegotiationFailed);
        return false;
    }
    return !take_peer_abort(response, "A response from the server");
}

void ClientNegotiation::notify_first_resp_msg(const KivpResponseMessage& response) {
    if (!accept_resp_msg(response) || !take_version(response) || !take_challenge(response))
        return;
    // Judged now and not at the end: under a cipher that has no key, the REQUEST would carry the password in the clear.
    if (!decisions::take_decisions(response, properties_) || find_obstacle())
        set_abort_reason_on_nego(reason::kNegotiationFailed);
}

bool ClientNegotiation::take_version(const KivpResponseMessage& response) {
    if (!response.has_protocol_version())
        throw KivpException(kSource, "The response from the server dose not include a negotiated version of protocol.");
    if (response.has_alternative_protocol_version())
        throw KivpException(kSource,
                            "The response with alternative protocol version from the server is not supported.");

    negotiating_version_ = response.get_protocol_version();
    try {
        _rt::KivSystem::accept_protocol_version(*negotiating_version_);
    } catch (const version::KivpIncompatibleProtocolVersionException&) {
        note_incompatible_version();
        return false;
    }
    validated_version_ = negotiating_version_;
    return true;
}

bool ClientNegotiation::take_challenge(const KivpResponseMessage& response) {
    if (!properties_.get_auth_required())
        return true;
    if (!response.has_challenge()) {
        finish_auth(false);
        set_abort_reason_on_nego(reason::kAuthenticationFailed);
        zelt_log_info(kSource,
                      "Authentication failed since no challenge is found.\nIt might be because the user dose not exist "
                      "on the server or the server cannot find available authentication methods for the user.");
        return false;
    }
    auth_handler_->take_challenges(response.get_challenge_first());
    auth_started_ = true;
    zelt_log_debug(kSource, "notify_resp_msg auth_started [challenge_loaded].");
    return true;
}

MessageRef<KivpRequestMessage> ClientNegotiation::prepare_req_msg_on_nego() {
    const zelt::ScopeExit forget([this] { properties_.clear_passphrase(); });
    auto request = KivpRequestMessage::create(MessageLevel::kSession);
    if (get_nego_abort_reason() != reason::kNone) {
        request->set_abort(get_nego_abort_reason());
        finish_neg(false);
    } else if (auth_started_) {
        put_auth_answer(*request);
    }
    return request;
}

void ClientNegotiation::put_auth_answer(KivpRequestMessage& request) {
    auth_handler_->make_resp(properties_.get_key_search_dir(), properties_.get_key_file(), properties_.get_username());
    if (auth_listener_ && !properties_.get_passphrase().empty()) {
        pass_phrase_cache_ = properties_.get_passphrase();
        zelt_log_debug(kSource, "prepare_req_msg_on_nego passphrase_cache_made [auth_evt_listener].");
    }
    request.set_challenge_response(ChallengeKind::kTwo, auth_handler_->get_response());
}

void ClientNegotiation::notify_second_resp_msg(const KivpResponseMessage& response) {
    if (!accept_resp_msg(response))
        return;
    if (!response.has_status_flags(KivpResponseMessage::kFinal)) {
        finish_auth(false);
        finish_neg(false);
        if (auth_started_) {
            zelt_log_info(kSource,
                          "Authentication failed since performing it with a challenge and the user inputs is not "
                          "successful.");
        }
        return;
    }

    if (response.has_session_properties()) {
        properties_.set_xarn_cong_mode(response.get_session_properties_value16());
        load_sch(response);
    } else {
        properties_.set_xarn_cong_mode(kFairCongestionMode);
    }
    if (auth_started_) {
        finish_auth(true);
        key_exchange_->take_key_exchange_response(response);
    }
    finish_neg(true);
}

void ClientNegotiation::on_auth_finished(bool success) {
    if (!auth_listener_)
        return;
    interaction::KivpAuthenticationEvent event;
    event.set_remote_host(properties_.get_remote_host());
    event.set_user_name(properties_.get_username());
    if (!pass_phrase_cache_.empty()) {
        event.set_passphrase(pass_phrase_cache_.view());
        pass_phrase_cache_.clear();
        zelt_log_debug(kSource, "finish_auth passphrase_cache_cleared [auth_evt_listener].");
    }
    if (success)
        return auth_listener_->on_authenticated(event);
    event.set_result(reason::kAuthenticationFailed);
    auth_listener_->on_authentication_failed(event);
}

void ClientNegotiation::on_finished() noexcept {
    if (auth_handler_)
        auth_handler_->release_private_key();
}

Reason ClientNegotiation::get_failure_reason() const noexcept {
    if (is_auth_failed())
        return reason::kAuthenticationFailed;
    return get_nego_abort_reason() != reason::kNone ? get_nego_abort_reason() : reason::kNegotiationFailed;
}

void ClientNegotiation::report_host_key(interaction::KivpSessionEvent& event) const {
    if (server_cert_handler_)
        server_cert_handler_->report_host_key(event);
}

}  // namespace _kiv::proto
