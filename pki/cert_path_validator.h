#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "crypto/key/key_store.h"
#include "pki/cert_path.h"
#include "pki/cert_store.h"

namespace zelt::security::cert {

/// Whom a validation trusts, and what else it may consult.
class ZeltPKIXParameters {
public:
    /// The trust anchors are the store's trusted certificates, not the chains of its private keys.
    static ZeltPKIXParameters create(const key::ZeltKeyStore& key_store);

    void set_revocation_enabled(bool enabled) noexcept { revocation_enabled_ = enabled; }
    /// The store outlives the parameters.
    void add_cert_store(const ZeltCertStore& store) { cert_stores_.push_back(&store); }

    bool is_revocation_enabled() const noexcept { return revocation_enabled_; }
    std::span<const ZeltX509Certificate> get_trust_anchors() const noexcept { return trust_anchors_; }
    std::span<const ZeltCertStore* const> get_cert_stores() const noexcept { return cert_stores_; }

private:
    std::vector<ZeltX509Certificate> trust_anchors_;
    std::vector<const ZeltCertStore*> cert_stores_;
    bool revocation_enabled_ = true;
};

struct ZeltCertPathValidatorResult {
    ZeltX509Certificate trust_anchor;
};

/// Path validation after RFC 5280. It keeps no state.
///
/// The certificate stores may supply the issuers between the end of the path and a trust anchor. The dates of every CA
/// are tested; those of the end entity and its name are left to the caller.
///
/// With revocation enabled, every certificate below the anchor is looked up in its issuer's CRLs and at the OCSP
/// responders it names, which blocks for up to ten seconds a certificate. One that names a responder needs a valid
/// answer or a current CRL; one that names none needs neither.
class ZeltCertPathValidator {
public:
    /// Any algorithm but "PKIX", in whatever case, throws `ZeltNoSuchAlgorithmException`.
    static std::unique_ptr<ZeltCertPathValidator> get_instance(std::string_view algorithm);

    /// Throws `ZeltCertPathValidatorException` when the path is not trusted.
    ZeltCertPathValidatorResult validate(const ZeltCertPath& path, const ZeltPKIXParameters& parameters) const;
};

}  // namespace zelt::security::cert
