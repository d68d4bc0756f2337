// The half of the client's authentication handler that answers with the user's private keys.

#include <algorithm>

#include "auth/handlers/client_auth_handler.h"
#include "auth/stores/key_file_finder.h"
#include "auth/stores/x509_file.h"
#include "auth/tokens/rsa_token.h"
#include "pki/keyfile/der_converter.h"
#include "product/services/exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "runtime/core/system.h"

namespace _kiv::proto::security {
namespace {

using _kiv::driver::remove::interaction::printable;
using _kiv::security::KivsKeyFile;
using _kiv::security::KivsX509File;
using auth::KivsaAuthException;
using zelt::security::cert::ZeltX509Certificate;

constexpr char kSource[] = "_kiv::proto::security::KivpSessionClientAuthHandler";
constexpr std::string_view kKeySuffix = ".key";

std::string without_key_suffix(std::string name) {
    const std::size_t stem = name.size() - std::min(name.size(), kKeySuffix.size());
    if (zelt::_rt::equals_ignore_case(std::string_view(name).substr(stem), kKeySuffix))
        name.resize(stem);
    return name;
}

/// The first certificate in NAME.crt or NAME.cer, beside NAME.key or NAME.
std::unique_ptr<ZeltX509Certificate> find_rsa_cert(const KivsKeyFile& key_file) {
    const std::string base_name = without_key_suffix(key_file.get_name());
    zelt_log_debug(kSource, "find_rsa_cert on_key_file (%s, base_name=%s).", printable(key_file.get_path()).c_str(),
                   printable(base_name).c_str());
    const auto directory = key_file.get_parent_file();
    if (!directory)
        return nullptr;
    for (const char* suffix : {".crt", ".cer"})
        for (KivsX509File file(directory->get_path() + "/" + base_name + suffix); file.has_next(); file.skip())
            if (file.is_certificate())
                return file.next_certificate();
    return nullptr;
}

/// Whether the key failed only for want of a pass phrase, which the user may then be asked for.
bool needs_pass_phrase(const zelt::_rt::ZeltException& failure) {
    for (const zelt::_rt::ZeltException* cause = &failure; cause->has_cause(); cause = &cause->get_cause())
        if (dynamic_cast<const zelt::security::_pki::ZeltPassPhraseRequiredException*>(&cause->get_cause()))
            return true;
    return false;
}

void load_token(auth::token::KivsaRSAToken& token, std::string_view key_text, const KivsKeyFile& key_file) {
    token.set_private_key_pem(key_text, auth::token::SignatureAlgorithm::kSha256WithRsa);
    try {
        // The one token answers for every key, so an earlier key's certificate must go.
        const auto certificate = find_rsa_cert(key_file);
        token.set_encoded_certificate(certificate ? certificate->get_encoded() : zelt::ByteView());
    } catch (const zelt::io::ZeltIOException& failure) {
        throw KivsaAuthException(kSource, failure);
    }
}

}  // namespace

void KivpSessionClientAuthHandler::sign_ahead(const std::string& key_search_dir, const std::string& key_file,
                                              const std::string& user_name) {
    const zelt::SecretText& passphrase = properties_.get_passphrase();
    // Without priority for keys the user is asked for the secret before any key is tried: a signature without it would
    // go unused.
    if (!properties_.get_auth_switches().pubkey_auth || (!is_pubkey_auth_prior() && passphrase.empty()) ||
        signature_ahead_)
        return;
    auto find_key = [places = auth::KeyPlaces{key_search_dir, std::string(kKeySuffix), key_file}, user_name,
                     passphrase] {
        const auto finder = auth::KivsaKeyFileFinder::create_for_private_keys(
            places, zelt::_rt::ZeltSystem::get_user_name(), passphrase, user_name);
        while (const auto file = finder->next())
            while (const auto credential = file->take_next_pem())
                if (credential->get_class() == zelt::security::ZeltCredentialClass::kPrivateKey)
                    return zelt::SecretText(credential->get_text());
        return zelt::SecretText();
    };
    signature_ahead_ = std::make_unique<auth::token::KivsaRsaSignatureAhead>(
        std::move(find_key), passphrase, auth::token::SignatureAlgorithm::kSha256WithRsa);
}

void KivpSessionClientAuthHandler::make_rsa_resp(RsaToken& token) {
    token.use_signature_ahead(signature_ahead_.get());
    const std::string local_user = zelt::_rt::ZeltSystem::get_user_name();
    const auto finder = auth::KivsaKeyFileFinder::create_for_private_keys(
        {attempt_.key_search_dir, std::string(kKeySuffix), attempt_.key_file}, local_user, properties_.get_passphrase(),
        properties_.get_username());
    zelt_log_debug(kSource, "make_rsa_resp opts %s, %s, %s, <password> ...", attempt_.key_search_dir.c_str(),
                   attempt_.key_file.c_str(), local_user.c_str());

    while (const auto file = finder->next()) {
        zelt_log_debug(kSource, "make_rsa_resp on_key_file (%s).", printable(file->get_path()).c_str());
        if (!make_rsa_resp_on_kfile(token, *file))
            return;
        if (is_pubkey_auth_prior()) {
            zelt_log_debug(kSource, "make_rsa_resp made_and_done [pubkey_auth_prior].");
            return;
        }
    }
}

/// True when the file gave an answer.
bool KivpSessionClientAuthHandler::make_rsa_resp_on_kfile(RsaToken& token, KeyFile& file) {
    bool answered = false;
    bool holds_key = false;
    while (const auto credential = file.take_next_pem()) {
        zelt_log_debug(kSource, "make_rsa_resp_on_kfile on_pem (%s, %zu).", credential->get_type(),
                       credential->get_text().size());
        if (credential->get_class() != zelt::security::ZeltCredentialClass::kPrivateKey)
            continue;
        holds_key = true;
        load_token(token, credential->get_text(), file);
        if (!sign_with_key(token, file.get_name()))
            continue;

        const std::size_t size_before = response_size_;
        append_response(token);
        private_key_ = token.get_private_key()->clone();
        token.discard_private_key();
        answered = true;
        zelt_log_debug(kSource, "make_rsa_resp_on_kfile made (%zu).", response_size_ - size_before);

        if (is_pubkey_auth_prior()) {
            zelt_log_debug(kSource, "make_rsa_resp_on_kfile done [pubkey_auth_prior].");
            break;
        }
    }
    // Such as a public key, or a key in a form that is not read, which is then named.
    if (!holds_key) {
        const char* const why = file.get_unread_key_reason();
        zelt_log_info(kSource, "No private key that can be used is found in %s.%s%s",
                      printable(file.get_path()).c_str(), why ? " " : "", why ? why : "");
    }
    return answered;
}

/// False when the key is damaged or stays locked.
bool KivpSessionClientAuthHandler::sign_with_key(RsaToken& token, const std::string& file_name) {
    const bool may_ask = is_pubkey_auth_prior() && attempt_.passphrase_required;
    try {
        if (may_ask)
            sign_asking_if_needed(token, file_name);
        else
            token.make_response(properties_.get_passphrase().view());
        return true;
    } catch (const KivsaAuthException& failure) {
        // What was typed for this key is neither the next key's pass phrase nor the password.
        if (may_ask)
            clear_pphrase();
        const std::string& message = failure.get_full_message();
        zelt_log_info(kSource,
                      "Loading a private key from a file with the given passphrase or creating a response for "
                      "authentication was failed (%s%s%s).",
                      printable(file_name).c_str(), message.empty() ? "" : ", ", message.c_str());
        return false;
    }
}

void KivpSessionClientAuthHandler::sign_asking_if_needed(RsaToken& token, const std::string& file_name) {
    const std::string target = describe_key_use(file_name);
    try {
        token.make_response({});
        zelt_log_debug(kSource, "make_rsa_resp_on_kfile key_loaded [without_passphrase].");
        zelt_log_info(kSource, "%s", target.c_str());
    } catch (const KivsaAuthException& failure) {
        // A key that is no RSA key, or is damaged, stays unusable whatever the user types.
        if (!needs_pass_phrase(failure))
            throw;
        zelt_log_debug(kSource, "make_rsa_resp_on_kfile request_pphrase_for_rsa_key ...");
        request_pphrase({.prompt = "Passphrase for the key", .target = target, .omit_host_and_user = true});
        token.make_response(properties_.get_passphrase().view());
        zelt_log_debug(kSource, "make_rsa_resp_on_kfile key_loaded.");
    }
}

std::string KivpSessionClientAuthHandler::describe_key_use(const std::string& file_name) const {
    const std::string& user = properties_.get_username();
    const std::string& host = properties_.get_remote_host();
    const std::string site = user.empty() || host.empty() ? "remote site" : printable(user) + "@" + printable(host);
    return "Authenticating with key of " + printable(file_name) + " for public key at " + site;
}

}  // namespace _kiv::proto::security
