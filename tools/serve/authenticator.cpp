#include "tools/serve/authenticator.h"

#include <algorithm>
#include <set>

#include "auth/stores/key_file_finder.h"
#include "auth/tokens/encrypted_token.h"
#include "auth/tokens/hashed_token.h"
#include "auth/tokens/password_token.h"
#include "auth/tokens/rsa_token.h"
#include "auth/tokens/token_io.h"
#include "pki/certificate_factory.h"
#include "pki/x509_certificate.h"
#include "product/services/system.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/users.h"
#include "tools/serve/listener.h"

namespace _kiv::serve {
namespace {

using auth::KivsaAuthException;
using auth::token::AuthMethod;
using auth::token::KivsaEncryptedToken;
using auth::token::KivsaHashedToken;
using auth::token::KivsaPasswordToken;
using auth::token::KivsaSimpleKindDigestToken;
using auth::token::TokenDigest;
using auth::token::TokenType;

constexpr char kSource[] = "_kiv::serve::Authenticator";

/// Null for a credential that is no key, or is damaged: that one must not lock out the keys after it.
std::unique_ptr<security::KivsKeyFile::Key> next_key_of(security::KivsKeyFile& file) {
    try {
        return file.create_next_key();
    } catch (const zelt::_rt::ZeltException& damage) {
        zelt::_rt::report_exception(kSource, damage);
        file.take_next_pem();
        return nullptr;
    }
}

/// A name from the peer, fit for one line of the log and no longer than a name should be.
std::string printable(std::string_view name) {
    constexpr std::size_t kLongest = 64;
    const std::string text = driver::remove::interaction::printable(name.substr(0, kLongest));
    return name.size() > kLongest ? text + "..." : text;
}

}  // namespace

Authenticator::Authenticator(const Settings& settings, zelt::Bytes peer_address)
    : settings_(settings),
      peer_address_(std::move(peer_address)),
      digest_challenge_(KivsaSimpleKindDigestToken::Nonce::kFresh) {}

Authenticator::~Authenticator() = default;

// Every name gets the same challenges, so that they do not tell which one is the user's.
std::optional<std::size_t> Authenticator::query_challenge(const std::string& user_name, zelt::MutableByteView buffer) {
    claimed_name_ = user_name;
    std::size_t length = 0;
    for (const TokenType kind : settings_.token_kinds) {
        const auto challenge = make_challenge(kind);
        challenge->set_sub_kind(kind == TokenType::kRsa ? AuthMethod::kPublicKey : AuthMethod::kLocalPassword);
        const auto result = challenge->write_request(buffer.subspan(length));
        if (!result)
            return std::nullopt;
        length += result.length;
    }
    return length;
}

std::unique_ptr<Authenticator::Token> Authenticator::make_challenge(TokenType kind) const {
    switch (kind) {
    case TokenType::kPlain: return std::make_unique<KivsaPasswordToken>();
    case TokenType::kHashed: return std::make_unique<KivsaHashedToken>(TokenDigest::kSha256);
    case TokenType::kEncrypted:
        return std::make_unique<KivsaEncryptedToken>(auth::token::TokenCipher::kAes256Cbc, TokenDigest::kSha256);
    case TokenType::kRsa: return std::make_unique<RsaToken>();
    case TokenType::kChallengeResponse: return digest_challenge_.clone();
    case TokenType::kNone: break;
    }
    zelt::_rt::throw_internal_error(kSource);
}

// Returning logs the user in, so there is one way to return and every failure is turned into the one that refuses.
void Authenticator::validate_response(zelt::ByteView answer, const KeyResolver& keys) {
    std::string why;
    try {
        why = why_refused(answer, keys);
        if (why.empty())
            return;
    } catch (...) {
        zelt::_rt::report_current_exception(kSource);
        why = "its answer could not be checked";
    }
    refusal_ = "The login of \"" + printable(claimed_name_) + "\" from " + address_text(peer_address_) +
               " was refused: " + why + ".";
    throw KivsaAuthException(kSource, "The login was refused.");
}

// For the log alone: the client learns no more than that it was refused.
std::string Authenticator::why_refused(zelt::ByteView answer, const KeyResolver& keys) {
    // Checked whatever the name, so that the time to answer does not tell which names are the user's.
    const bool is_proven = proves_the_user(answer, keys);
    if (claimed_name_ != settings_.user)
        return "there is no such user";
    if (!is_proven)
        return "no key or password of the user proved it";
    if (!settings_.account.empty() && !_rt::KivSystem::can_login(settings_.account, peer_address_))
        return "the account " + settings_.account + " may not log in from there";
    return {};
}

bool Authenticator::proves_the_user(zelt::ByteView answer, const KeyResolver& keys) {
    std::set<TokenType> answered;
    while (!answer.empty()) {
        auto [token, consumed] = Token::parse_token(answer);
        answer = answer.subspan(consumed);

        // A user may have several keys, but an answer is not a list of guesses at the password.
        const TokenType kind = token->get_type();
        const bool is_another_guess = !answered.insert(kind).second && kind != TokenType::kRsa;
        if (is_another_guess || token->get_form() != auth::token::TokenForm::kResponse ||
            std::ranges::count(settings_.token_kinds, kind) == 0)
            return false;
        if (!proof_ && verify(*token, keys))
            proof_ = std::move(token);
    }
    return proof_ != nullptr;
}

// A true `validate_response` means something else for each kind.
bool Authenticator::verify(Token& token, const KeyResolver& keys) {
    if (const auto* plain = dynamic_cast<KivsaPasswordToken*>(&token))
        return is_the_password(plain->get_password());

    if (const auto* hashed = dynamic_cast<KivsaHashedToken*>(&token))
        return hashed->get_algorithm() == TokenDigest::kSha256 &&
               zelt::equal_in_constant_time(hashed->get_payload(), settings_.password_digest);

    if (auto* encrypted = dynamic_cast<KivsaEncryptedToken*>(&token)) {
        encrypted->set_key_resolver(keys);
        return encrypted->validate_response() && is_the_password(encrypted->get_password());
    }
    if (auto* digest = dynamic_cast<KivsaSimpleKindDigestToken*>(&token)) {
        digest->set_nonce_from(digest_challenge_);
        digest->set_user_name(settings_.user);
        digest->set_password_digest(settings_.password_digest);
        return digest->validate_response();
    }
    auto* rsa = dynamic_cast<RsaToken*>(&token);
    return rsa && (is_signed_by_authorized_key(*rsa) || is_signed_by_certified_key(*rsa));
}

bool Authenticator::is_the_password(const zelt::SecretText& password) const {
    return zelt::equal_in_constant_time(auth::token::secret_sha256({password.bytes()}), settings_.password_digest);
}

bool Authenticator::is_signed_by_authorized_key(RsaToken& token) const {
    if (settings_.authorized_keys.empty())
        return false;
    const auto finder = auth::KivsaKeyFileFinder::create_for_authorized_keys(
        {.file = settings_.authorized_keys}, {}, settings_.user, auth::KivsaKeyFileFinder::kNoUid, settings_.root);
    while (const auto file = finder->next()) {
        while (file->fetch_next_pem()) {
            // Without a key the token would be judged by its own certificate.
            const auto key = next_key_of(*file);
            const auto* public_key = dynamic_cast<const PublicKey*>(key.get());
            if (public_key && token.validate_response(public_key))
                return true;
        }
    }
    return false;
}

bool Authenticator::is_signed_by_certified_key(RsaToken& token) const {
    if (settings_.user_ca.empty() || token.get_encoded_certificate().empty())
        return false;
    token.set_validation(settings_.user, /*check_revocation=*/true);
    if (!token.validate_response())
        return false;

    // The validator's own test of the name admits wildcards and any letter case.
    namespace cert = zelt::security::cert;
    const auto certificate = cert::ZeltCertificateFactory().generate_certificate(token.get_encoded_certificate());
    return cert::ZeltX509Certificate::from(*certificate).get_subject_x500_principal().get_common_name() ==
           settings_.user;
}

std::optional<proto::security::UnixAccount> Authenticator::get_account() const {
    const auto& ids = settings_.account_ids;
    if (!ids)
        return std::nullopt;
    return {{.uid = ids->uid, .gid = ids->gid, .look_up_groups = true, .name = settings_.account}};
}

const Authenticator::PublicKey* Authenticator::get_verified_key() const {
    const auto* rsa = dynamic_cast<const RsaToken*>(proof_.get());
    return rsa ? rsa->get_verified_public_key() : nullptr;
}

}  // namespace _kiv::serve
