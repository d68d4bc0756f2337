#pragma once

#include <memory>
#include <string_view>

#include "pki/cert_path.h"
#include "pki/x509_certificate.h"
#include "pki/x509_crl.h"

namespace zelt::security::cert {

/// Decodes certificates and revocation lists, from DER or from the first fitting block of a PEM text. The input may
/// come from a peer. It keeps no state.
class ZeltCertificateFactory {
public:
    /// Any type but "X.509", in whatever case, throws `ZeltCertificateException`.
    static std::unique_ptr<ZeltCertificateFactory> get_instance(std::string_view type);

    /// Throws `ZeltCertificateException`.
    std::unique_ptr<ZeltX509Certificate> generate_certificate(ByteView encoded) const;
    /// Throws `ZeltCRLException`.
    std::unique_ptr<ZeltX509CRL> generate_crl(ByteView encoded) const;
    /// Throws `ZeltCertificateException` when the parameter holds no certificate.
    std::unique_ptr<ZeltCertPath> generate_cert_path(
        const ZeltCertificateFactoryCertPathCreationParameter& parameter) const;
};

}  // namespace zelt::security::cert
