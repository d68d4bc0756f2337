#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pki/x509_certificate.h"
#include "pki/x509_crl.h"

namespace zelt::security::cert {

/// Without a criterion it matches every certificate.
class ZeltX509CertSelector {
public:
    void set_subject(const ZeltX500Principal& subject) { subject_ = subject; }
    bool match(const ZeltX509Certificate& certificate) const {
        return !subject_ || subject_->equals(certificate.get_subject_x500_principal());
    }

private:
    std::optional<ZeltX500Principal> subject_;
};

/// What a store is to hold. It keeps copies.
class ZeltCollectionCertStoreParameters {
public:
    void add_certificate(const ZeltX509Certificate& certificate) { certificates_.push_back(certificate); }
    void add_crl(const ZeltX509CRL& crl) { crls_.push_back(crl); }

private:
    friend class ZeltCertStore;

    std::vector<ZeltX509Certificate> certificates_;
    std::vector<ZeltX509CRL> crls_;
};

/// Certificates and revocation lists that help to validate a path and are not trusted for being here. Immutable.
class ZeltCertStore {
public:
    /// Any type but "Collection", in whatever case, throws `ZeltNoSuchAlgorithmException`.
    static std::unique_ptr<ZeltCertStore> get_instance(std::string_view type,
                                                       ZeltCollectionCertStoreParameters parameters);
    explicit ZeltCertStore(ZeltCollectionCertStoreParameters parameters) : collection_(std::move(parameters)) {}

    std::size_t count(const ZeltX509CertSelector& selector) const;
    /// The match at `index`, in the order they were added; `ZeltNoSuchElementException` past the last.
    const ZeltX509Certificate& get(const ZeltX509CertSelector& selector, std::size_t index) const;

    std::span<const ZeltX509Certificate> get_certificates() const noexcept { return collection_.certificates_; }
    std::span<const ZeltX509CRL> get_crls() const noexcept { return collection_.crls_; }

private:
    ZeltCollectionCertStoreParameters collection_;
};

}  // namespace zelt::security::cert
