/*
 * Loads certificates and CRLs from files through the certificate factory and strings named
 * certificates of a test PKI into a path.
 */
#pragma once

#include <initializer_list>
#include <string>

#include "pki/certificate_factory.h"
#include "tests/support/pki.h"

namespace test {

inline zelt::security::cert::ZeltX509Certificate load_certificate(const std::string& file) {
    return *zelt::security::cert::ZeltCertificateFactory().generate_certificate(zelt::bytes_of(read_file(file)));
}

inline zelt::security::cert::ZeltX509CRL load_crl(const std::string& file) {
    return *zelt::security::cert::ZeltCertificateFactory().generate_crl(zelt::bytes_of(read_file(file)));
}

// Adds the certificates in the order given; a valid path lists the end entity first and then its
// issuers.
inline zelt::security::cert::ZeltCertPath path_of(const Pki& pki, std::initializer_list<std::string> names) {
    zelt::security::cert::ZeltCertificateFactoryCertPathCreationParameter parameter;
    for (const std::string& name : names)
        parameter.add_certificate(load_certificate(pki.certificate(name)));
    return *zelt::security::cert::ZeltCertificateFactory().generate_cert_path(parameter);
}

}  // namespace test
