#include "pki/x509_crl.h"

#include <openssl/x509.h>

#include "pki/keyfile/openssl.h"

namespace zelt::security::cert {

ZeltX509CRL::ZeltX509CRL(std::shared_ptr<X509_CRL> list)
    : list_(std::move(list)), issuer_(*X509_CRL_get_issuer(list_.get())) {
    // The first look-up would sort the entries, by then under the eyes of other threads.
    sk_X509_REVOKED_sort(X509_CRL_get_REVOKED(list_.get()));
}

bool ZeltX509CRL::is_issued_by(const ZeltX509Certificate& authority) const {
    if (!issuer_.equals(authority.get_subject_x500_principal()))
        return false;
    const _pki::ErrorQueueGuard guard;
    EVP_PKEY* key = X509_get0_pubkey(authority.native_handle());
    return key && X509_CRL_verify(list_.get(), key) == 1;
}

bool ZeltX509CRL::is_current() const {
    const ASN1_TIME* next_update = X509_CRL_get0_nextUpdate(list_.get());
    return X509_cmp_current_time(X509_CRL_get0_lastUpdate(list_.get())) < 0 &&
           (!next_update || X509_cmp_current_time(next_update) > 0);
}

bool ZeltX509CRL::is_revoked(const ZeltX509Certificate& certificate) const {
    // 2 would be an entry that takes a revocation back.
    return X509_CRL_get0_by_cert(list_.get(), nullptr, certificate.native_handle()) == 1;
}

}  // namespace zelt::security::cert
