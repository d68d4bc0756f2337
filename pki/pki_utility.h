#pragma once

#include <string>

#include "pki/keyfile/encoded_text.h"
#include "pki/x509_certificate.h"
#include "pki/x509_crl.h"

namespace zelt::security::ZeltPKIUtility {

inline std::string get_subject_name(const cert::ZeltCertificate& certificate) {
    return cert::ZeltX509Certificate::from(certificate).get_subject_x500_principal().to_text();
}

inline std::string get_crl_issuer_name(const cert::ZeltX509CRL& crl) {
    return crl.get_issuer_x500_principal().to_text();
}

}  // namespace zelt::security::ZeltPKIUtility
