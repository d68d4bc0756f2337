/*
 * Decides on the client whether a server is who it claims to be, and yields the session public key
 * that it signed. The setters collect what the server sent, and verify() then judges either its
 * certificate chain or its bare host key, the latter against the user's known_hosts file and, if
 * need be, the user's confirmation. Either way the server's key must also have signed the session
 * public key, which only then becomes the verified key. Each verify() call uses up the certificate
 * and host key, while the fingerprint and description outlive them for report_host_key().
 */
#include "auth/handlers/server_cert_verifier.h"

#include <algorithm>

#include "auth/known_hosts/known_hosts.h"
#include "auth/primitives.h"
#include "auth/stores/utility.h"
#include "crypto/key/key_factory.h"
#include "pki/certificate_factory.h"
#include "pki/pki_utility.h"
#include "runtime/core/std/base64.h"
#include "runtime/core/std/log.h"
#include "runtime/core/system.h"
#include "runtime/io/exception.h"

namespace _kiv::proto::security {
namespace {

using _kiv::security::KivsKnownHost;
using _kiv::security::KivsKnownHostsFile;
using zelt::_rt::report_exception;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::security::cert::ZeltCertificateFactory;
using zelt::security::key::ZeltPublicKey;
using zelt::security::ZeltPKIUtility::get_subject_name;

constexpr char kSource[] = "_kiv::proto::security::KivpSessionServerCertHandler";
constexpr char kKnownHostsFile[] = "/.kiv/known_hosts";
constexpr char kKnownHostsFailed[] = "An I/O error occurred in processing a known_hosts file. ";
constexpr char kFingerprintAlgorithm[] = "SHA256";

std::unique_ptr<ZeltPublicKey> decode_public_key(zelt::ByteView encoded) {
    return zelt::security::key::ZeltKeyFactory(zelt::security::key::kRsaAlgorithm)
        .generate_public(zelt::security::spec::ZeltX509EncodedKeySpec(encoded));
}

// The digest covers the key's whole encoding, not the modulus alone, and is written in base64.
std::string make_fingerprint(const ZeltPublicKey& key) {
    return base64_encode(_kiv::security::KivsUtility::digest("SHA-256", {key.get_encoded()}));
}

/// The size is an estimate: the encoding is a little longer than the modulus, so it rounds down to 1024 bits.
std::string make_key_description(const ZeltPublicKey& key) {
    constexpr std::size_t kStepBits = 1024;
    // A 2048-bit RSA key usually encodes to 294 bytes: 294 * 8 = 2352, and 2352 / 1024 gives 2,
    // hence "RSA 2048". The clamp keeps the result between 1024 and 4096, so a larger key is still
    // described as 4096.
    const std::size_t steps = std::clamp<std::size_t>(key.get_encoded().size() * 8 / kStepBits, 1, 4);
    return "RSA " + std::to_string(steps * kStepBits);
}

/// The first entry of a host decides.
std::optional<KivsKnownHost> find_entry_of(const KivsKnownHost& host, const std::string& path) {
    // Only a missing file counts as "no entry". Other failures to load or read pass through to
    // try_on_known_hosts(), which turns them into a rejection, so an unreadable file is not
    // mistaken for an unknown host.
    try {
        for (auto file = KivsKnownHostsFile::load(path); auto entry = file.next();)
            if (entry->names_same_host(host))
                return entry;
    } catch (const zelt::io::ZeltFileNotFoundException&) {
        // No host is known yet.
    }
    return std::nullopt;
}

/// False, and a line in the log, when `work` fails.
template <class Work>
bool try_on_known_hosts(Work work) {
    try {
        work();
        return true;
    } catch (const ZeltException& failure) {
        report_exception(kSource, kKnownHostsFailed, failure);
        return false;
    }
}

}  // namespace

KivpSessionServerCertHandler::KivpSessionServerCertHandler(ServerVerification settings, Confirmation& confirmation)
    : KivpServerCertHandler(settings.policy), settings_(std::move(settings)), confirmation_(confirmation) {
    // The comparison relies on kAsk being the highest value of the enumeration, and catches a
    // number cast from outside its range. A new mode placed after kAsk would be refused here.
    if (settings_.host_key_checking > StrictHostKeyChecking::kAsk)
        throw ZeltIllegalArgumentException(kSource);
}

void KivpSessionServerCertHandler::set_host_key(zelt::ByteView encoded) {
    host_key_ = decode_public_key(encoded);
}

void KivpSessionServerCertHandler::set_server_certificate(zelt::ByteView encoded) {
    server_certificate_ = ZeltCertificateFactory().generate_certificate(encoded);
}

void KivpSessionServerCertHandler::add_chain_certificate(zelt::ByteView encoded) {
    chain_.push_back(ZeltCertificateFactory().generate_certificate(encoded));
}

// A certificate takes precedence over a host key when both were set. In each branch the identity
// is judged first, and a failure there skips the signature check. With neither set, an earlier
// verified key stands and the result is true; without one, the call throws.
bool KivpSessionServerCertHandler::verify() {
    bool verdict = true;
    if (server_certificate_)
        verdict = validate_chain() && verify_signature(server_certificate_->get_public_key());
    else if (host_key_)
        verdict = verify_known_host() && verify_signature(*host_key_);
    else if (!verified_key_)
        throw ZeltIllegalStateException(kSource);

    // Both are dropped whatever the verdict, so a later call cannot judge the same credentials
    // again. An exception from the checks above skips this step.
    server_certificate_.reset();
    host_key_.reset();
    return verdict;
}

const ZeltPublicKey& KivpSessionServerCertHandler::get_verified_key() const {
    if (!verified_key_)
        throw ZeltIllegalStateException(kSource);
    return *verified_key_;
}

void KivpSessionServerCertHandler::report_host_key(interaction::KivpSessionEvent& event) const {
    // The fingerprint is filled only when a host key was described, so a session verified by
    // certificate, or one refused before that point, leaves the event untouched.
    if (fingerprint_.empty())
        return;
    event.set_host_key_fingerprint(kFingerprintAlgorithm + (":" + fingerprint_));
    event.set_host_key_description(key_description_);
}

bool KivpSessionServerCertHandler::validate_chain() const {
    zelt::security::cert::ZeltCertificateFactoryCertPathCreationParameter path;
    // The server's own certificate goes in first and the others follow in the order they were
    // added, so callers must add them in chain order.
    path.add_certificate(*server_certificate_);
    zelt_log_debug(kSource, "validate_chain server_cert %s", get_subject_name(*server_certificate_).c_str());
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        path.add_certificate(*chain_[i]);
        zelt_log_debug(kSource, "validate_chain chain_cert[%zu] : %s", i, get_subject_name(*chain_[i]).c_str());
    }

    _kiv::security::KivsCertPathValidator validator(*ZeltCertificateFactory().generate_cert_path(path));
    // Besides the path, the validator is given the configured host name, as a name of the host
    // kind, and the certificate settings.
    validator.init(settings_.host_name, _kiv::security::CertNameKind::kHost, settings_.certificate);
    return validator.validate();
}

bool KivpSessionServerCertHandler::verify_signature(const PublicKey& signer) {
    // The signed message is the session public key as received, so a match ties that key to the
    // server's long-term key.
    if (!auth::is_signed_by(auth::kSha256WithRsa, signer, session_public_key_, signature_)) {
        zelt_log_info(kSource, "Validation of signature in the server certificate was failed.");
        return false;
    }
    // Decoding waits until the signature has matched, so get_verified_key() never returns a key
    // whose signature failed.
    verified_key_ = decode_public_key(session_public_key_);
    return true;
}

// A listed entry with the same key is accepted at once. Otherwise the checking mode, or the user,
// decides, and an accepted key is written to the file.
bool KivpSessionServerCertHandler::verify_known_host() {
    std::optional<KivsKnownHost> candidate;
    try {
        candidate = KivsKnownHost::create(settings_.host_name, *host_key_);
    } catch (const ZeltIllegalArgumentException& failure) {
        report_exception(kSource, "The given host key or its host name is invalid.  ", failure);
        return false;
    }

    // A home directory in the settings takes the place of the system's, even when it is empty. An
    // empty result rejects the key, since there is no path to look it up in.
    const std::string home =
        settings_.home_directory ? *settings_.home_directory : zelt::_rt::ZeltSystem::get_home_directory();
    if (home.empty())
        return false;
    const std::string path = home + kKnownHostsFile;

    std::optional<KivsKnownHost> listed;
    // The entry comes back through the captured variable, because the helper's own result only
    // says whether the file could be processed.
    if (!try_on_known_hosts([&] { listed = find_entry_of(*candidate, path); }))
        return false;
    if (listed && listed->equals(*candidate)) {
        describe_host_key();
        return true;
    }
    // An entry that exists but differs means that the host's key changed; no entry means that the
    // host is unknown. The && saves only an accepted key, and a failed save makes the whole
    // verdict false.
    return accept_unlisted_key(path, listed.has_value()) &&
           try_on_known_hosts([&] { KivsKnownHostsFile::save_with(path, *candidate); });
}

bool KivpSessionServerCertHandler::accept_unlisted_key(const std::string& path, bool key_changed) {
    // In this mode neither an unknown nor a changed key gets as far as a question, and no
    // fingerprint is recorded for it.
    if (settings_.host_key_checking == StrictHostKeyChecking::kYes) {
        zelt_log_info(kSource,
                      "The host key given from the server was not found in your known_hosts file (%s). So the key will "
                      "be rejected.",
                      path.c_str());
        return false;
    }
    // This must precede the confirmation, whose event shows fingerprint_. It also runs under kNo,
    // so that report_host_key() has something to report.
    describe_host_key();
    return settings_.host_key_checking == StrictHostKeyChecking::kNo || confirm_host_key(key_changed);
}

bool KivpSessionServerCertHandler::confirm_host_key(bool key_changed) const {
    interaction::KivpKnownHostsKeyConfirmationEvent event;
    event.set_host_name(settings_.host_name);
    event.set_fingerprint_algorithm(kFingerprintAlgorithm);
    event.set_fingerprint(fingerprint_);
    // Exactly one of the two flags is true, which lets the one event serve for both a new host and
    // a changed key.
    event.set_host_unknown(!key_changed);
    event.set_key_changed(key_changed);

    const auto response = confirmation_.handle_event(event);
    if (!response)
        zelt_log_info(kSource, "The response of confirmation about known_hosts was not found.");
    // No response counts as a refusal, just like an answer that does not confirm.
    return response && response->is_confirmed();
}

// Needs host_key_ to be set, so it must run before verify() resets it.
void KivpSessionServerCertHandler::describe_host_key() {
    fingerprint_ = make_fingerprint(*host_key_);
    key_description_ = make_key_description(*host_key_);
}

}  // namespace _kiv::proto::security
