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

/// What the name that a certificate must be for stands for.
enum class CertNameKind {
    kHost,  ///< matched as RFC 6125 has it (`ZeltX509Certificate::matches_host`)
    kUser,  ///< matched by the common name alone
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

    /// The certificate must be for the name. A user's is compared with the first common name alone, without regard to
    /// case, and a common name that begins with "*" matches every name that ends in the rest of it.
    void init(std::string expected_name, CertNameKind kind, const CertValidationOptions& options);

    /// Logs why it says false. May wait for OCSP responders.
    bool validate() const;

private:
    bool validate_path() const;
    bool validate_date_and_time() const;
    bool validate_common_name() const;

    CertPath path_;
    std::string expected_name_;
    CertNameKind name_kind_ = CertNameKind::kHost;
    CertValidationOptions options_;
};

}  // namespace _kiv::security
