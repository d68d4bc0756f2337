#include "protocol/session/negotiation/server_negotiation.h"

#include <array>

#include "crypto/exceptions.h"
#include "product/services/system.h"
#include "protocol/base/version_features.h"
#include "protocol/base/version_manager.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/welcome.h"
#include "protocol/session/channel/channel_handler.h"
#include "protocol/session/negotiation/decisions.h"
#include "protocol/session/negotiation/hello_flags.h"
#include "protocol/session/operation/operation_manager.h"
#include "protocol/session/session_handler.h"
#include "runtime/core/std/log.h"
#include "runtime/io/file.h"

namespace _kiv::proto {
namespace {

using auth::KivsaAuthException;
using msg::ChallengeKind;
using msg::KivpHelloMessage;
using msg::KivpRequestMessage;
using msg::KivpResponseMessage;
using msg::KivpWelcomeMessage;
using msg::MessageLevel;
using msg::MessageRef;
using version::Feature;
using version::KivpProtocolVersion;
using version::KivpProtocolVersionUtility;
using zelt::_rt::ZeltIllegalStateException;
using Credential = KivpWelcomeMessage::Credential;

constexpr char kSource[] = "_kiv::proto::KivpSessionHandler";

constexpr std::size_t kLongestChallenge = 128;
/// The only kind of signature there is: the host key's over the session's fresh public key.
constexpr std::uint8_t kSignatureKind = 1;

zelt::ByteView not_empty(zelt::ByteView bytes) {
    if (bytes.empty())
        throw KivpException(kSource);
    return bytes;
}

}  // namespace

ServerCredentials ServerNegotiation::make_credentials(const KivpSessionProperties& properties,
                                                      _kiv::security::KivsSessionKeyPair session_keys) {
    try {
        return security::KivpServerSessionServerCertHandler::create(
            properties.get_server_cert_option(), properties.get_server_verification().policy, std::move(session_keys));
    } catch (const zelt::security::ZeltGeneralSecurityException& cause) {
        throw KivpException(kSource, cause);
    }
}

ServerNegotiation::ServerNegotiation(KivpSessionHandler& session, ServerSecurity security)
    : Negotiation(session, Peer::kRemote),
      signer_(security.credentials ? std::move(security.credentials) : make_credentials(properties_)),
      auth_adapter_(security::KivpServerSessionClientAuthHandler::create(security.auth_handler)),
      key_exchange_(security::KivpKeyExchangeHandler::create(properties_, *keys_, signer_.get(), nullptr)) {}

ServerNegotiation::ServerNegotiation(KivpSessionHandler& session) : Negotiation(session, Peer::kInProcess) {}

MessageRef<KivpWelcomeMessage> ServerNegotiation::next_welcome_msg() {
    const std::optional<bool> auth_required = auth_adapter_ ? auth_adapter_->is_auth_required() : false;
    if (!auth_required.has_value())
        throw KivpException(kSource);
    properties_.set_auth_required(*auth_required);
    zelt_log_debug(kSource, "next_welcome_msg auth_required=%d.", *auth_required);

    auto welcome = KivpWelcomeMessage::create(MessageLevel::kSession);
    welcome->set_session_buffer_size(properties_.get_ses_buffer_size());
    for (const std::uint16_t code_page : properties_.get_encodings()) {
        welcome->add_encoding(code_page);
        zelt_log_debug(kSource, "next_welcome_msg encoding=%u", code_page);
    }
    welcome->set_challenge({ChallengeKind::kOne, *auth_required});
    if (signer_ && signer_->is_enabled())
        put_server_credentials(*welcome);
    return welcome;
}

void ServerNegotiation::put_server_credentials(KivpWelcomeMessage& welcome) const {
    const bool certified = signer_->has_server_certificate();
    if (!certified && !signer_->has_server_public_key())
        throw ZeltIllegalStateException(kSource,
                                        "Server certificate security is enabled, but any server keys are not loaded.");

    welcome.add_credential_flags(certified ? Credential::kCertificate : Credential::kPublicKey);
    welcome.set_credential_encoded(certified ? signer_->get_server_certificate() : signer_->get_server_public_key());
    welcome.set_credential_signature(kSignatureKind, not_empty(signer_->get_session_public_key()),
                                     not_empty(signer_->get_signature()));
    welcome.append_credential();

    for (std::size_t i = 0; certified && i < signer_->get_chain_length(); ++i) {
        welcome.set_credential_encoded(not_empty(signer_->get_chain_certificate(i)));
        welcome.append_credential();
    }
}

void ServerNegotiation::notify_hello_msg(const KivpHelloMessage& hello) {
    if (take_peer_abort(hello, "A hello to the server") || !negotiate_version(hello))
        return;
    if (properties_.get_auth_required())
        take_user_name(hello);
    if (!is_loopback())
        take_keys(hello);
    take_session_settings(hello);

    // Where a key is required and missing, the failure has been recorded already.
    const bool has_no_key = !is_loopback() && !signer_->is_server_cert_security_required() && !is_key_exchange_done();
    decisions::decide(hello, has_no_key ? decisions::Ciphers::kOnlyPlain : decisions::Ciphers::kAny, properties_);
}

bool ServerNegotiation::negotiate_version(const KivpHelloMessage& hello) {
    const bool in_extension = hello.has_lowest_version();
    const version::Version offered = in_extension ? hello.get_lowest_version() : hello.get_protocol_version();
    zelt_log_debug(kSource, "notify_hello_msg client_proto_ver %u.%u%s", KivpProtocolVersion::major_of(offered),
                   KivpProtocolVersion::minor_of(offered), in_extension ? ", via_hello_ext" : "");
    try {
        const version::VersionRange range = _rt::KivSystem::negotiate_protocol_version(offered);
        if (KivpProtocolVersion::is_single(range)) {
            negotiating_version_ = KivpProtocolVersion::low_of(range);
            return true;
        }
        set_abort_reason_on_nego(reason::kInternalError);
        zelt_log_info(kSource, "Unexpected negotiation result of protocol version.");
    } catch (const version::KivpIncompatibleProtocolVersionException&) {
        note_incompatible_version();
    }
    return false;
}

void ServerNegotiation::take_user_name(const KivpHelloMessage& hello) {
    const zelt::ByteView name = hello.get_challenge_response_second();
    if (name.empty()) {
        zelt_log_info(kSource, "modifier not found");
        throw KivpException(kSource);
    }
    properties_.set_username_bytes(KivpString(name));
}

void ServerNegotiation::take_keys(const KivpHelloMessage& hello) {
    key_exchange_->take_key_exchange_response(hello);
    if (signer_->is_server_cert_security_required() && !is_key_exchange_done()) {
        set_abort_reason_on_nego(reason::kKeyExchangeRequired);
        zelt_log_info(kSource, "Key exchange is required since RequireServerCertificateSecurity is yes.");
    }
}

void ServerNegotiation::take_session_settings(const KivpHelloMessage& hello) {
    properties_.set_code_page(hello.get_encoding());
    zelt_log_debug(kSource, "notify_hello_msg code_page=%u", properties_.get_code_page());
    properties_.set_app_type(hello.get_application_type());
    properties_.store_sess_opts(hello.get_session_options());
    if (hello.has_no_app_io()) {
        properties_.set_noaio({.file_count = hello.get_no_app_io_value(),
                               .file_size = hello.get_no_app_io_value64(),
                               .flag_a = hello.has_no_app_io_flags(hello_flag::kNoAioA),
                               .flag_b = hello.has_no_app_io_flags(hello_flag::kNoAioB),
                               .flag_c = hello.has_no_app_io_flags(hello_flag::kNoAioC),
                               .extra = hello.get_no_app_io_extra()});
    }
    properties_.set_sch_option(hello.has_session_flags(hello_flag::kSchOption));
    properties_.set_wait_for_secondaries(hello.has_session_flags(hello_flag::kWaitForSecondaries));
    properties_.set_xarn_cong_mode_req(hello.get_session_property_id());
}

/// With a failure recorded, this is all of the last message.
MessageRef<KivpResponseMessage> ServerNegotiation::begin_resp_msg() {
    auto response = KivpResponseMessage::create(MessageLevel::kSession);
    response->add_status_flags(KivpResponseMessage::kNegotiation);
    if (get_nego_abort_reason() != reason::kNone) {
        response->set_abort(get_nego_abort_reason());
        finish_neg(false);
    }
    return response;
}

MessageRef<KivpResponseMessage> ServerNegotiation::prepare_first_resp_msg() {
    auto response = begin_resp_msg();
    if (!is_finished()) {
        response->set_protocol_version(negotiating_version_.value());
        if (properties_.get_auth_required())
            put_challenge(*response);
    }
    decisions::put_decisions(properties_, *response);
    return response;
}

void ServerNegotiation::put_challenge(KivpResponseMessage& response) {
    if (properties_.get_username().empty())
        throw KivpException(kSource);
    try {
        std::array<std::uint8_t, kLongestChallenge> challenge{};
        const std::optional<std::size_t> length = auth_adapter_->query_challenge(properties_.get_username(), challenge);
        if (!length || *length > challenge.size()) {
            zelt_log_info(kSource, "querying challenge was failed.");
            throw KivpException(kSource);
        }
        response.set_challenge({ChallengeKind::kTwo}, std::span(challenge).first(*length));
    } catch (const KivsaAuthException& refusal) {
        zelt::_rt::report_exception(kSource, "Querying a challenge was failed. ", refusal);
        finish_auth(false);
    }
}

void ServerNegotiation::complete_first_resp(const KivpResponseMessage& response) {
    auth_started_ = response.has_challenge();
    if (auth_started_)
        zelt_log_debug(kSource, "complete_resp auth_started [challenge_loaded].");
}

void ServerNegotiation::notify_req_msg(const KivpRequestMessage& request) {
    session_.get_statistics().count(request, ReceiverCounter::kReceived);
    if (!take_peer_abort(request, "A request to the server")) {
        validated_version_ = negotiating_version_;
        finish_auth(!properties_.get_auth_required() || authenticate(request));
    }
    session_.get_statistics().count(request, ReceiverCounter::kHandled);
}

bool ServerNegotiation::authenticate(const KivpRequestMessage& request) {
    if (!auth_started_) {
        zelt_log_info(kSource, "Unexpected state on authentication.");
        throw KivpException(kSource, reason::kProtocolInternalError);
    }
    try {
        auth_adapter_->validate_response(request.get_challenge_response_first(), *keys_);
        properties_.set_auth_user_name(auth_adapter_->get_user_name());
        if (auto account = auth_adapter_->get_account())
            properties_.set_unix_user(std::move(*account));
        if (const auto umask = auth_adapter_->get_umask())
            properties_.set_umask(*umask);
        properties_.set_home_dir(auth_adapter_->get_home_directory());
        session_.get_channel_handler().on_authentication_completed(auth_adapter_->get_identity());
        return true;
    } catch (const KivsaAuthException&) {
        return false;
    }
}

void ServerNegotiation::on_auth_finished(bool success) {
    if (success)
        settle_dirs_server();
}

void ServerNegotiation::settle_dirs_server() {
    zelt_ilog_debug(kSource, "_retainOperationHandler");
    const OperationRef operation = session_.get_op_manager().get_negotiating_op();
    if (!operation)
        throw ZeltIllegalStateException(kSource);
    if (!operation->has_opseq())
        determine_dirs_server();
    else if (properties_.get_home_dir().empty() || properties_.get_curdir().empty())
        throw ZeltIllegalStateException(kSource);
}

void ServerNegotiation::determine_dirs_server() {
    const std::string& home = properties_.get_home_dir();
    const bool has_own_home = !home.empty();
    if (!has_own_home) {
        if (!properties_.get_docroots().empty()) {
            properties_.set_home_dir(properties_.get_docroots().front().path);
            zelt_log_debug(kSource, "determine_dirs_server home_from_docroot %s", home.c_str());
        }
    } else if (zelt::io::ZeltFile(home).is_directory()) {
        zelt_log_debug(kSource, "determine_dirs_server home %s", home.c_str());
    } else if (!KivpProtocolVersionUtility::is_available(Feature::kMissingHomeDirectory, *negotiating_version_) ||
               properties_.get_curdir_from_docroot()) {
        throw KivpException(kSource, "Home directory of a user was not found.", reason::kFileNotFound);
    }

    if (!properties_.get_curdir().empty()) {
        zelt_log_debug(kSource, "determine_dirs_server skipped [curdir_already_set] %s",
                       properties_.get_curdir().c_str());
    } else if (!home.empty()) {
        properties_.set_curdir(home);
        zelt_log_debug(kSource, "determine_dirs_server %s %s", has_own_home ? "curdir" : "curdir_from_docroot",
                       home.c_str());
    }
}

MessageRef<KivpResponseMessage> ServerNegotiation::prepare_second_resp_msg() {
    auto response = begin_resp_msg();
    if (is_finished())
        return response;

    // A failed login is told by the missing success bit alone.
    if (is_auth_failed()) {
        set_abort_reason_on_nego(reason::kAuthenticationFailed);
    } else if (!check_establishment()) {
        set_abort_reason_on_nego(reason::kNegotiationFailed);
        response->set_abort(get_nego_abort_reason());
    } else {
        response->add_status_flags(KivpResponseMessage::kFinal);
        properties_.set_xarn_cong_mode(decide_congestion_mode());
        response->set_session_properties_value16(properties_.get_xarn_cong_mode());
        prepare_resp_msg_sch(*response);
    }
    return response;
}

std::uint16_t ServerNegotiation::decide_congestion_mode() {
    const std::uint16_t requested = properties_.get_xarn_cong_mode_req();
    if (!auth_adapter_)
        return requested != 0 ? kFairCongestionMode : 0;
    try {
        return auth_adapter_->decide_congestion_mode(requested, properties_.get_xarn_cong_mode_limit_a(),
                                                     properties_.get_xarn_cong_mode_limit_b());
    } catch (const KivsaAuthException& cause) {
        throw KivpException(kSource, cause);
    }
}

void ServerNegotiation::prepare_resp_msg_sch(KivpResponseMessage& response) {
    if (!is_mcd_app_type(properties_.get_app_type())) {
        zelt_log_debug(kSource, "prepare_resp_msg_sch skipped [app_type_mcd_not_supported].");
        return;
    }
    const version::Version agreed = validated_version_.value();
    if (!KivpProtocolVersionUtility::is_available(Feature::kSecondaryChannels, agreed)) {
        zelt_log_debug(kSource, "prepare_resp_msg_sch skipped [mcd_not_supported, ver=(%u.%u)].",
                       KivpProtocolVersion::major_of(agreed), KivpProtocolVersion::minor_of(agreed));
        return;
    }

    const auto offer = SecondaryChannelOffer::plan(properties_.get_sch_service_properties());
    offer.write(response);
    std::uint16_t index = 0;
    for (const SecondaryChannelAddress& address : offer.channels)
        session_.get_channel_handler().on_sch_loaded(index++, address);
    load_sch(response);
}

void ServerNegotiation::complete_second_resp(const KivpResponseMessage& response) {
    if (!is_finished())
        finish_neg(response.has_status_flags(KivpResponseMessage::kFinal));
}

}  // namespace _kiv::proto
