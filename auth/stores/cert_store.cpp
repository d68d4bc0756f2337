#include "auth/stores/cert_store.h"

#include "auth/stores/utility.h"
#include "auth/stores/x509_file.h"
#include "pki/pki_utility.h"
#include "runtime/core/std/log.h"
#include "runtime/io/exception.h"

namespace _kiv::security {

using zelt::security::ZeltPKIUtility::get_crl_issuer_name;
using zelt::security::ZeltPKIUtility::get_subject_name;

namespace {

constexpr char kSource[] = "_kiv::security::KivsCertStore";

}  // namespace

KivsCertStore& KivsCertStore::get_instance() {
    static KivsCertStore instance;
    return instance;
}

void KivsCertStore::load_system_cert_store(const std::string& ca_file, const std::string& /*ca_directory*/,
                                           const std::string& crl_file, const std::string& /*crl_directory*/) {
    Collection collection;
    collect_from_ca_file(ca_file, collection);
    collect_from_ca_revoke_file(crl_file, collection);
    get_instance().store_ = zelt::security::cert::ZeltCertStore::get_instance("Collection", std::move(collection));
}

void KivsCertStore::collect_from_ca_file(const std::string& path, Collection& collection) {
    for (KivsX509File file(path); file.has_next();) {
        const auto certificate = file.next_certificate();
        if (!certificate) {
            file.skip();
        } else if (KivsUtility::is_ca_certificate(*certificate) && !KivsUtility::is_self_signed(*certificate)) {
            collection.add_certificate(*certificate);
            zelt_log_debug(kSource, "collect_from_ca_file loaded %s", get_subject_name(*certificate).c_str());
        }
    }
}

void KivsCertStore::collect_from_ca_revoke_file(const std::string& path, Collection& collection) {
    KivsX509File file(path);
    for (int index = 0; file.has_next();) {
        if (const auto crl = file.next_crl()) {
            collection.add_crl(*crl);
            zelt_log_debug(kSource, "collect_from_ca_revoke_file loaded CRL[%d]%s", index,
                           get_crl_issuer_name(*crl).c_str());
            ++index;
        } else {
            file.skip();
        }
    }

    // To take an unreadable list for an empty one would let revoked certificates pass.
    if (const int error = file.get_read_error(); error != 0 && error != ENOENT)
        throw zelt::io::ZeltIOException(
            kSource, "Could not read the CRL file " + path + " : " + zelt::_rt::zelt_strerror_text(error));
}

}  // namespace _kiv::security
