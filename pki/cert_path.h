#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "pki/x509_certificate.h"

namespace zelt::security::cert {

/// The certificates of a path that is to be made, the end entity's first.
class ZeltCertificateFactoryCertPathCreationParameter {
public:
    static ZeltCertificateFactoryCertPathCreationParameter create() { return {}; }

    /// Keeps a copy. Throws `ZeltCertificateException` for anything but X.509.
    void add_certificate(const ZeltCertificate& certificate) {
        certificates_.push_back(ZeltX509Certificate::from(certificate));
    }
    const std::vector<ZeltX509Certificate>& get_certificates() const noexcept { return certificates_; }

private:
    std::vector<ZeltX509Certificate> certificates_;
};

/// An end entity's certificate and then those of its issuers, as someone claims them. Never empty.
class ZeltCertPath {
public:
    std::unique_ptr<ZeltCertPath> clone() const { return std::make_unique<ZeltCertPath>(*this); }

    std::span<const ZeltX509Certificate> get_certificates() const noexcept { return certificates_; }
    const ZeltX509Certificate& get_certificate(std::size_t index) const {
        if (index >= certificates_.size())
            throw _rt::ZeltIllegalArgumentException("zelt::security::cert::ZeltCertPath");
        return certificates_[index];
    }

private:
    friend class ZeltCertificateFactory;
    explicit ZeltCertPath(std::vector<ZeltX509Certificate> certificates) : certificates_(std::move(certificates)) {}

    std::vector<ZeltX509Certificate> certificates_;
};

}  // namespace zelt::security::cert
