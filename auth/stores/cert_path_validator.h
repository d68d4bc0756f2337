#pragma once

#include <memory>
#include <string>

#include "pki/cert_path.h"

namespace _kiv::security {

/// The configuration keys that bear on a certificate's validation.
struct CertValidationOptions {
    bool ignore_common_name = false;
    bool ignore_date = false;
    bool ignore_unknown_ca = false;
    bool ignore_revocation = false;
    /// Switches all revocation checking on, that by local CRLs included.
    bool ocsp_revocation = false;
};

/// Decides whether a certificate path is trusted for a host or user name, against the process's key store and
/// certificate store. One thread at a time.
class KivsCertPathValidator {
public:
    using CertPath = zelt::security::cert::ZeltCertPath;
    using Certificate = zelt::security::cert::ZeltCertificate;

    explicit KivsCertPathValidator(CertPath path) : path_(std::move(path)) {}
    static std::unique_ptr<KivsCertPathValidator> create(const CertPath& path);
    static std::unique_ptr<KivsCertPathValidator> create_for_certificate(const Certificate& certificate);

    /// The certificate and as many of its issuers as the certificate store holds. Throws `ZeltNullPointerException`
    /// when no store is loaded.
    static std::unique_ptr<CertPath> build_path(const Certificate& certificate);

    /// The certificate must be for the name as for a host: by its subjectAltName entries when it has any, else by its
    /// common name (`ZeltX509Certificate::matches_host`).
    void init(std::string expected_name, const CertValidationOptions& options);

    /// Logs why it says false. May wait for OCSP responders.
    bool validate() const;

private:
    bool validate_path() const;
    bool validate_date_and_time() const;
    bool validate_common_name() const;

    CertPath path_;
    std::string expected_name_;
    CertValidationOptions options_;
};

}  // namespace _kiv::security
