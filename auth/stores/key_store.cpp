#include "auth/stores/key_store.h"

#include "auth/stores/key_file.h"
#include "auth/stores/utility.h"
#include "auth/stores/x509_file.h"
#include "crypto/key/key_factory.h"
#include "pki/pki_utility.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"
#include "runtime/io/exception.h"

namespace _kiv::security {

using zelt::security::key::ZeltKey;
using zelt::security::ZeltPKIUtility::get_subject_name;

namespace {

constexpr char kSource[] = "_kiv::security::KivsKeyStore";
constexpr char kTrustAnchorAlias[] = "cert-0";

/// The first credential of the file, if it is an RSA key of the wanted sort.
std::unique_ptr<ZeltKey> first_key_of(const std::string& path, bool (*is_wanted)(const ZeltKey&), const char* sort) {
    if (KivsKeyFile file(path, {}); file.fetch_next_pem()) {
        auto key = file.verify_next_key_loadable() ? file.create_next_key() : nullptr;
        if (!key)
            zelt_ilog_debug(kSource, "Verification of availability to load next key was failed.");
        else if (!zelt::_rt::equals_ignore_case(key->get_algorithm(), zelt::security::key::kRsaAlgorithm))
            zelt_ilog_debug(kSource, "Fetched next key is not RSA.");
        else if (!is_wanted(*key))
            zelt_ilog_debug(kSource, "Fetched next key is not %s key.", sort);
        else
            return key;
    }
    zelt_ilog_debug(kSource, "No next key was found.");
    return nullptr;
}

}  // namespace

KivsKeyStore& KivsKeyStore::get_instance() {
    static KivsKeyStore instance;
    return instance;
}

void KivsKeyStore::load_system_key_store(const std::string& ca_file, const std::string& /*ca_directory*/) {
    auto store = Store::get_instance();
    collect_from_ca_file(ca_file, *store);
    get_instance().store_ = std::move(store);
}

void KivsKeyStore::load_server_key_store(const std::string& key_path, const std::string& certificate_path,
                                         const std::string& chain_path, const std::string& ca_file) {
    auto store = Store::get_instance();
    collect_from_ca_file(ca_file, *store);
    collect_server_keys(key_path, certificate_path, chain_path, *store);
    get_instance().store_ = std::move(store);
}

bool KivsKeyStore::is_server_key_available() {
    const Store* store = get_instance().get_key_store();
    try {
        return store && store->has_key(kServerAlias) &&
               (store->has_certificate(kServerAlias) || store->has_key(kServerPublicAlias));
    } catch (const zelt::_rt::ZeltException&) {
        return false;
    }
}

void KivsKeyStore::collect_server_keys(const std::string& key_path, const std::string& certificate_path,
                                       const std::string& chain_path, Store& store) {
    const bool has_public_key = collect_server_pubkey(key_path, store);
    if (has_public_key)
        zelt_ilog_debug(kSource, "Server public key found.");
    if (!collect_server_privkey(key_path, store)) {
        zelt_ilog_debug(kSource, "Server key not found.");
        return;
    }
    if (has_public_key) {
        zelt_ilog_debug(kSource, "Server key with an RSA public key found.");
        store.commit_key_entry();
        return;
    }
    zelt_ilog_debug(kSource, "Server key found.");

    if (!collect_server_cert(certificate_path, store)) {
        zelt_ilog_debug(kSource, "Server certificate not found.");
        return;
    }
    zelt_ilog_debug(kSource, "Server certificate found.");

    try {
        collect_server_cert_chain(chain_path, store);
        store.commit_key_entry();
    } catch (const zelt::_rt::ZeltStdException&) {
        zelt_ilog_debug(kSource, "Server certificate chain loading was failed.");
        store.cancel_key_entry();
        throw;
    }
    zelt_ilog_debug(kSource, "Server key entry was loaded.");
}

bool KivsKeyStore::collect_server_pubkey(const std::string& key_path, Store& store) {
    const auto key = first_key_of(key_path + ".pub", Store::is_public_key, "public");
    if (!key)
        return false;
    store.begin_key_entry(kServerPublicAlias, *key);
    store.commit_key_entry();
    zelt_log_debug(kSource, "collect_server_pubkey loaded.");
    return true;
}

bool KivsKeyStore::collect_server_privkey(const std::string& key_path, Store& store) {
    const auto key = first_key_of(key_path, Store::is_private_key, "private");
    if (!key)
        return false;
    store.begin_key_entry(kServerAlias, *key);
    zelt_log_debug(kSource, "collect_server_privkey loaded.");
    return true;
}

bool KivsKeyStore::collect_server_cert(const std::string& certificate_path, Store& store) {
    KivsX509File file(certificate_path);
    zelt_ilog_debug(kSource, "A file having cert.");
    if (file.has_next()) {
        zelt_ilog_debug(kSource, "Next X.509 found.");
        if (file.is_certificate()) {
            zelt_ilog_debug(kSource, "Next certificate found.");
            const auto certificate = file.next_certificate();
            zelt_ilog_debug(kSource, "Certificate loaded : %p.", static_cast<const void*>(certificate.get()));
            store.add_certificate_to_key_entry(*certificate);
            zelt_log_debug(kSource, "collect_server_cert loaded %s", get_subject_name(*certificate).c_str());
            return true;
        }
        zelt_ilog_debug(kSource, "Verification of availability to load next certificate was failed.");
    }
    zelt_ilog_debug(kSource, "No next certificate was found.");
    store.cancel_key_entry();
    return false;
}

void KivsKeyStore::collect_server_cert_chain(const std::string& chain_path, Store& store) {
    KivsX509File file(chain_path);
    for (int index = 0; file.has_next(); ++index) {
        const auto certificate = file.next_certificate();
        if (!certificate)
            throw zelt::io::ZeltIOException(
                kSource, "An entry other than certificates is found in a file supposed to contain only X.509 entries.");
        store.add_certificate_to_key_entry(*certificate);
        zelt_log_debug(kSource, "collect_server_cert_chain loaded cert[%d] %s", index,
                       get_subject_name(*certificate).c_str());
    }
}

void KivsKeyStore::collect_from_ca_file(const std::string& ca_file, Store& store) {
    for (KivsX509File file(ca_file); file.has_next();) {
        const auto certificate = file.next_certificate();
        if (!certificate) {
            file.skip();
        } else if (KivsUtility::is_ca_certificate(*certificate) && KivsUtility::is_self_signed(*certificate)) {
            store.set_certificate_entry(kTrustAnchorAlias, *certificate);
            zelt_log_debug(kSource, "collect_from_ca_file loaded %s", get_subject_name(*certificate).c_str());
            return;
        }
    }
}

}  // namespace _kiv::security
