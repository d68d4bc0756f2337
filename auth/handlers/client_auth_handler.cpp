#include "auth/handlers/client_auth_handler.h"

#include <algorithm>

#include "auth/tokens/challenge_response_token.h"
#include "auth/tokens/rsa_token.h"
#include "protocol/base/exception.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::security {
namespace {

using auth::KivsaAuthException;
using auth::token::AuthMethod;
using auth::token::TokenType;

constexpr char kSource[] = "_kiv::proto::security::KivpSessionClientAuthHandler";

struct MethodSwitch {
    AuthMethod method;
    bool AuthSwitches::*enabled;
    const char* skipped;
};

constexpr MethodSwitch kMethodSwitches[] = {
    {AuthMethod::kLocalPassword, &AuthSwitches::local_password_auth,
     "Local password authentication was skipped subject to client configuration."},
    {AuthMethod::kPam, &AuthSwitches::pam_auth, "PAM authentication was skipped subject to client configuration."},
    {AuthMethod::kPublicKey, &AuthSwitches::pubkey_auth,
     "Public key authentication was skipped subject to client configuration."},
    {AuthMethod::kSystemLogon, &AuthSwitches::winlogon_auth,
     "Windows logon authentication was skipped subject to client configuration."},
};

bool is_switched_on(AuthMethod method, const AuthSwitches& switches) {
    const auto* entry = std::ranges::find(kMethodSwitches, method, &MethodSwitch::method);
    if (entry == std::end(kMethodSwitches))
        return false;
    if (!(switches.*entry->enabled))
        zelt_log_info(kSource, "%s", entry->skipped);
    return switches.*entry->enabled;
}

const char* password_step_of(TokenType type) {
    switch (type) {
    case TokenType::kPlain: return "make_resp request_pphrase_with_pubkey_auth_prior_for_plain_pw ...";
    case TokenType::kHashed: return "make_resp request_pphrase_with_pubkey_auth_prior_for_hashed ...";
    case TokenType::kEncrypted: return "make_resp request_pphrase_with_pubkey_auth_prior_for_encrypted_pw ...";
    case TokenType::kChallengeResponse: return "make_resp request_pphrase_with_pubkey_auth_prior_for_chresp ...";
    default: throw KivsaAuthException(kSource, "Unknown type of token.");
    }
}

}  // namespace

KivpSessionClientAuthHandler::KivpSessionClientAuthHandler(const auth::token::KivsaTokenDecryptionKeyResolver& keys,
                                                           KivpSecurityProperties& properties)
    : keys_(keys), properties_(properties), response_(kMaxResponseSize) {}

void KivpSessionClientAuthHandler::take_challenges(zelt::ByteView bytes) {
    try {
        while (!bytes.empty()) {
            auto [token, consumed] = Token::parse_token(bytes);
            challenges_.add(std::move(token));
            bytes = bytes.subspan(consumed);
        }
    } catch (const KivsaAuthException& failure) {
        throw KivpException(kSource, failure);
    }
}

void KivpSessionClientAuthHandler::make_resp(const std::string& key_search_dir, const std::string& key_file,
                                             const std::string& user_name) {
    attempt_ = {key_search_dir, key_file, user_name, !user_name.empty() && properties_.get_passphrase().empty()};
    const zelt::ScopeExit end_attempt([this] { attempt_ = {}; });
    zelt::ScopeExit forget_passphrase([this] { clear_pphrase(); });

    if (is_pubkey_auth_prior()) {
        const std::size_t size_before = response_size_;
        make_method_responses(Methods::kPublicKey);
        if (response_size_ == size_before)
            make_method_responses(Methods::kOthers);
    } else {
        // The one secret serves as password and as pass phrase.
        zelt_log_debug(kSource, "make_resp request_pphrase_no_pubkey_prior ...");
        request_pphrase({.omit_host_and_user = true});
        make_method_responses(Methods::kAll);
    }
    forget_passphrase.dismiss();
}

const zelt::security::key::ZeltPrivateKey& KivpSessionClientAuthHandler::get_private_key() const {
    if (!private_key_)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    return *private_key_;
}

void KivpSessionClientAuthHandler::make_method_responses(Methods methods) {
    try {
        for (const auto& challenge : challenges_) {
            const bool public_key = challenge->get_sub_kind() == AuthMethod::kPublicKey;
            const bool selected = methods == Methods::kAll || public_key == (methods == Methods::kPublicKey);
            if (selected && is_method_enabled(*challenge))
                make_token_resp(*challenge);
        }
    } catch (const KivsaAuthException& failure) {
        throw KivpException(kSource, failure);
    }
}

bool KivpSessionClientAuthHandler::is_method_enabled(const Token& challenge) const {
    const AuthSwitches& switches = properties_.get_auth_switches();
    if (!is_switched_on(challenge.get_sub_kind(), switches))
        return false;

    // The method picks the switch, but the type decides which secret is used, and the server chooses both. It must not
    // get a password in the name of public keys, nor a signature that is switched off in the name of passwords.
    const bool signs = challenge.get_type() == TokenType::kRsa;
    if (challenge.get_sub_kind() == AuthMethod::kPublicKey)
        return signs;
    return !signs || is_switched_on(AuthMethod::kPublicKey, switches);
}

void KivpSessionClientAuthHandler::make_token_resp(Token& challenge) {
    if (auto* rsa = dynamic_cast<RsaToken*>(&challenge)) {
        make_rsa_resp(*rsa);
        return;
    }
    const char* step = password_step_of(challenge.get_type());
    zelt_log_debug(kSource, "%s", step);
    request_pphrase();
    prepare_password_token(challenge);
    challenge.make_response(properties_.get_passphrase().view());
    append_response(challenge);
}

void KivpSessionClientAuthHandler::prepare_password_token(Token& challenge) {
    if (auto* encrypted = dynamic_cast<auth::token::KivsaEncryptedToken*>(&challenge))
        encrypted->set_key_material(keys_.resolve_token_decryption_key());
    else if (auto* digest = dynamic_cast<auth::token::KivsaSimpleKindDigestToken*>(&challenge))
        digest->set_user_name(attempt_.user_name);
    else if (challenge.get_type() == TokenType::kChallengeResponse)
        throw KivpException(kSource, "Unknown type of challenge response.");
}

void KivpSessionClientAuthHandler::append_response(const Token& token) {
    const auto result = token.write_response(std::span(response_).subspan(response_size_));
    if (!result)
        throw KivpException(kSource, "Querying a response was failed.");
    response_size_ += result.length;
}

void KivpSessionClientAuthHandler::request_pphrase(const PassphraseRequest& request) {
    if (!attempt_.passphrase_required) {
        zelt_log_debug(kSource, "request_pphrase skipped [not_required].");
    } else if (properties_.get_passphrase().empty()) {
        properties_.request_passphrase(request);
        zelt_log_debug(kSource, "request_pphrase done.");
    }
}

void KivpSessionClientAuthHandler::clear_pphrase() {
    if (!attempt_.passphrase_required) {
        zelt_log_debug(kSource, "clear_pphrase skipped [not_required].");
        return;
    }
    properties_.clear_passphrase();
    zelt_log_debug(kSource, "clear_pphrase done.");
}

}  // namespace _kiv::proto::security
