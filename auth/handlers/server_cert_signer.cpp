/*
 * Builds a serving session's proof of identity and can ready its private key in the background.
 * The constructor, when enabled, runs gen_msg_sig(), which copies the certificates from the
 * process-wide key store, takes or makes the session key pair and gets a signature over its public
 * half. After that, the only state that changes belongs to the preparation: a thread waits, then
 * builds the prepared key and publishes it through an atomic flag. The mutex and condition
 * variable serve just to call off that wait, from the destructor or from a getter that came too
 * early.
 */
#include "auth/handlers/server_cert_signer.h"

#include <pthread.h>
#include <sched.h>

#include "auth/primitives.h"
#include "auth/stores/key_store.h"
#include "crypto/key/key_factory.h"
#include "crypto/key/key_pair.h"
#include "pki/pki_utility.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::security {
namespace {

using _kiv::security::KivsKeyStore;
using zelt::_rt::ZeltIllegalStateException;
using zelt::security::cert::ZeltX509Certificate;
using zelt::security::key::ZeltKey;
using zelt::security::key::ZeltKeyPairGenerator;
using zelt::security::key::ZeltKeyStore;
using zelt::security::key::ZeltPrivateKey;
using zelt::security::ZeltPKIUtility::get_subject_name;

constexpr char kSource[] = "_kiv::proto::security::KivpServerSessionServerCertHandler";

const ZeltKeyStore& system_store() {
    const ZeltKeyStore* store = KivsKeyStore::get_instance().get_key_store();
    if (!store)
        throw zelt::_rt::ZeltNullPointerException(kSource, "No system key sotre is loaded.");
    return *store;
}

// Null stands for an alias that is absent or that names no key, so callers test the pointer before
// they check the kind of key.
const ZeltKey* find_key(const ZeltKeyStore& store, const char* alias) {
    return store.contains_alias(alias) && store.has_key(alias) ? &store.get_key(alias) : nullptr;
}

// The cast to a reference throws std::bad_cast for any other kind of key, so both callers check
// is_private_key() first.
zelt::Bytes sign_with(const ZeltKey& server_key, zelt::ByteView session_public_key) {
    return auth::make_signature(auth::kSha256WithRsa, dynamic_cast<const ZeltPrivateKey&>(server_key),
                                session_public_key);
}

}  // namespace

KivpServerSessionServerCertHandler::KivpServerSessionServerCertHandler(bool enabled, ServerCertPolicy policy,
                                                                       _kiv::security::KivsSessionKeyPair session_keys)
    : KivpServerCertHandler(policy), enabled_(enabled) {
    if (enabled_)
        gen_msg_sig(std::move(session_keys));
}

const ZeltPrivateKey& KivpServerSessionServerCertHandler::get_private_key() const {
    if (!has_private_key())
        throw ZeltIllegalStateException(kSource);
    return *session_private_key_;
}

// The private key is shared through its pointer, not duplicated. The thread, its flags and the
// prepared key start afresh, so the copy needs its own prepare_private_key() call.
KivpServerSessionServerCertHandler::KivpServerSessionServerCertHandler(const KivpServerSessionServerCertHandler& other)
    : KivpServerCertHandler(other),
      enabled_(other.enabled_),
      server_certificate_(other.server_certificate_),
      chain_(other.chain_),
      session_private_key_(other.session_private_key_),
      session_public_key_(other.session_public_key_),
      signature_(other.signature_) {}

KivpServerSessionServerCertHandler::~KivpServerSessionServerCertHandler() {
    if (!preparer_.joinable())
        return;
    {
        // The flag changes under the mutex so that the thread cannot test it, miss the
        // notification and then sleep out its full delay. The join is needed because destroying a
        // joinable std::thread ends the process.
        const std::lock_guard lock(mutex_);
        is_called_off_ = true;
    }
    wake_.notify_all();
    preparer_.join();
}

void KivpServerSessionServerCertHandler::prepare_private_key(std::chrono::milliseconds after) {
    // A joinable thread marks that a preparation was already started. It stays joinable after its
    // work ends, until the destructor joins it, so a second call does nothing.
    if (has_private_key() && !preparer_.joinable())
        preparer_ = std::thread([this, after] { prepare_when_due(after); });
}

void KivpServerSessionServerCertHandler::prepare_when_due(std::chrono::milliseconds after) {
    {
        std::unique_lock lock(mutex_);
        // The predicate form returns the flag's value: true means called off, false means the
        // delay ran out. It also covers a call-off made before the wait began, and spurious
        // wake-ups.
        if (wake_.wait_for(lock, after, [this] { return is_called_off_; }))
            return;
    }
    // SCHED_IDLE requires a static priority of 0, which the empty braces give. The result of the
    // call is ignored, so a failure just leaves the thread at its usual priority.
    const sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    // An exception that left the thread's function would end the process, so everything is caught
    // and reported here, and the flag stays false.
    try {
        prepared_key_ = zelt::security::_pki::RsaDecryptionKey::prepare(session_private_key_->get_encoded());
        // The release store comes after the pointer is written and pairs with the acquire load in
        // is_private_key_prepared(), so a reader that sees true also sees the finished key.
        is_prepared_.store(prepared_key_ != nullptr, std::memory_order_release);
    } catch (...) {
        // The key exchange decrypts the usual way then.
        zelt::_rt::report_current_exception(kSource);
    }
}

// Null is not final: a thread already past its wait ignores the call-off, and a later call may
// return the key. A thread still waiting gives up for good.
const zelt::security::_pki::RsaDecryptionKey* KivpServerSessionServerCertHandler::get_prepared_private_key() const {
    if (is_private_key_prepared())
        return prepared_key_.get();
    {
        const std::lock_guard lock(mutex_);
        is_called_off_ = true;
    }
    wake_.notify_all();
    return nullptr;
}

bool KivpServerSessionServerCertHandler::has_server_public_key() const {
    if (!enabled_)
        return false;
    // The store is consulted on each call instead of a copy made at construction. An enabled
    // handler therefore throws here, rather than returning false, when no store is loaded.
    const ZeltKey* key = find_key(system_store(), KivsKeyStore::kServerPublicAlias);
    return key && ZeltKeyStore::is_public_key(*key);
}

zelt::ByteView KivpServerSessionServerCertHandler::get_server_public_key() const {
    if (!has_server_public_key())
        throw ZeltIllegalStateException(kSource);
    return system_store().get_key(KivsKeyStore::kServerPublicAlias).get_encoded();
}

zelt::ByteView KivpServerSessionServerCertHandler::get_chain_certificate(std::size_t index) const {
    // With a store chain of three certificates, chain_ holds two, so indexes 0 and 1 are valid and
    // 2 throws.
    if (index >= chain_.size())
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    return chain_[index];
}

void KivpServerSessionServerCertHandler::gen_msg_sig(_kiv::security::KivsSessionKeyPair session_keys) {
    const ZeltKeyStore& store = system_store();
    const ZeltKey* server_key = find_key(store, KivsKeyStore::kServerAlias);
    // Returning before anything is copied leaves certificates, keys and signature all empty
    // together, so has_private_key() is false.
    if (!server_key || !ZeltKeyStore::is_private_key(*server_key))
        return;
    copy_certificates(store);

    auto& pair = session_keys.pair;
    if (!pair) {
        pair = ZeltKeyPairGenerator(zelt::security::key::kRsaAlgorithm).initialize(kSessionKeyBits).generate_key_pair();
        // A signature that came without a pair cannot cover the key just generated. Clearing it
        // makes the code below sign afresh.
        session_keys.signature.clear();
    }
    // The pair is local to this call, so the handler keeps its own clone of the private key and
    // its own bytes of the public one.
    session_private_key_ = pair->get_private().clone();
    session_public_key_ = zelt::copy_of(pair->get_public().get_encoded());
    signature_ = !session_keys.signature.empty() ? std::move(session_keys.signature)
                                                 : sign_with(*server_key, session_public_key_);
}

zelt::Bytes KivpServerSessionServerCertHandler::sign_session_key(zelt::ByteView session_public_key) {
    const ZeltKey* server_key = find_key(system_store(), KivsKeyStore::kServerAlias);
    if (!server_key || !ZeltKeyStore::is_private_key(*server_key))
        return {};
    return sign_with(*server_key, session_public_key);
}

void KivpServerSessionServerCertHandler::copy_certificates(const ZeltKeyStore& store) {
    const std::size_t count = store.get_certificate_chain_length(KivsKeyStore::kServerAlias);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& certificate =
            ZeltX509Certificate::from(store.get_certificate_chain_element(KivsKeyStore::kServerAlias, i));
        // Element 0 is the server's own certificate and goes to its own field, so element i of the
        // store's chain lands at chain_[i - 1].
        if (i == 0) {
            server_certificate_ = zelt::copy_of(certificate.get_encoded());
            zelt_log_debug(kSource, "gen_msg_sig server_cert %s", get_subject_name(certificate).c_str());
        } else {
            chain_.push_back(zelt::copy_of(certificate.get_encoded()));
            zelt_log_debug(kSource, "gen_msg_sig chain_cert[%zu] : %s", i, get_subject_name(certificate).c_str());
        }
    }
}

}  // namespace _kiv::proto::security
