#pragma once

#include <memory>

#include "pki/x509_certificate.h"

struct X509_crl_st;

namespace zelt::security::cert {

/// An immutable certificate revocation list, made by `ZeltCertificateFactory`. Any number of threads may read one.
class ZeltX509CRL {
public:
    explicit ZeltX509CRL(std::shared_ptr<X509_crl_st> list);

    const ZeltX500Principal& get_issuer_x500_principal() const noexcept { return issuer_; }

    /// By name and by signature.
    bool is_issued_by(const ZeltX509Certificate& authority) const;
    /// Already issued, and its successor not yet due.
    bool is_current() const;
    bool is_revoked(const ZeltX509Certificate& certificate) const;

private:
    std::shared_ptr<X509_crl_st> list_;
    ZeltX500Principal issuer_;
};

}  // namespace zelt::security::cert
