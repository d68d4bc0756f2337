/*
 * Decides whether a certificate path leads to a trust anchor. validate first compares the names
 * along the path as given, then lets libcrypto build and verify a chain from the path's first
 * certificate, and at last looks for revocations along that chain, which may differ from the given
 * path. The certificate stores supply further issuers and the CRLs, but no anchors. A step that
 * finds a fault throws, so the later ones can rely on the earlier.
 */
#include "pki/cert_path_validator.h"

#include <cctype>
#include <chrono>
#include <string>

#include "pki/ocsp.h"
#include "pki/openssl_stores.h"
#include "runtime/core/strings.h"

namespace zelt::security::cert {

using _pki::checked;
using _pki::OcspStatus;

namespace {

constexpr char kSource[] = "zelt::security::cert::ZeltCertPathValidator";
constexpr std::chrono::seconds kOcspTimeout{10};

[[noreturn]] void reject(CertPathReason reason, std::string message) {
    throw ZeltCertPathValidatorException(kSource, std::move(message), reason);
}

/// libcrypto's words for a verification error, as a sentence: "Unable to get local issuer certificate."
std::string sentence_of(int verify_error) {
    std::string words = X509_verify_cert_error_string(verify_error);
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
    if (!words.empty())
        words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
    return words + '.';
}

CertPathReason reason_of(int verify_error) {
    switch (verify_error) {
    case X509_V_ERR_CERT_HAS_EXPIRED: return CertPathReason::kExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID: return CertPathReason::kNotYetValid;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE: return CertPathReason::kInvalidSignature;
    // These five codes have in common that the chain ended without reaching an anchor, be it at a
    // missing issuer or at a self-signed certificate that is not trusted.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN: return CertPathReason::kNoTrustAnchor;
    default: return CertPathReason::kUnspecified;
    }
}

// libcrypto calls this with accepted at 0 for each error it finds, and goes on if the result is
// not 0. Depth 0 is the end entity: an expired certificate there gives 1, while the same error at
// depth 1, its issuer, gives 0 and ends the verification.
int waive_end_entity_dates(int accepted, X509_STORE_CTX* context) {
    const int error = X509_STORE_CTX_get_error(context);
    const bool about_dates = error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID;
    return accepted || (about_dates && X509_STORE_CTX_get_error_depth(context) == 0);
}

// libcrypto takes the certificates after the first as an unordered pool and would not object to
// one that is out of place, so the order is tested here. A path of a single certificate passes
// without a comparison.
void check_name_chaining(std::span<const ZeltX509Certificate> path) {
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (!path[i - 1].get_issuer_x500_principal().equals(path[i].get_subject_x500_principal()))
            reject(CertPathReason::kNameChaining, "A certificate of the path is not followed by that of its issuer.");
    }
}

/// The certificates from the end entity up to and including a trust anchor.
std::vector<ZeltX509Certificate> verified_chain(std::span<const ZeltX509Certificate> path,
                                                const ZeltPKIXParameters& parameters) {
    const _pki::ErrorQueueGuard guard;
    const auto anchors = _pki::trust_store_of(parameters.get_trust_anchors());
    _pki::CertificateStack issuers;
    // A path is never empty, so the subspan is valid, if perhaps empty itself. What is added to
    // issuers can only link the chain; trust comes from anchors alone.
    issuers.add(path.subspan(1));
    for (const ZeltCertStore* store : parameters.get_cert_stores())
        issuers.add(store->get_certificates());

    const _pki::Owned<X509_STORE_CTX, X509_STORE_CTX_free> context(checked(X509_STORE_CTX_new()));
    // The context borrows anchors, issuers and the end entity without owning them. It is declared
    // after the two local ones and therefore destroyed before them.
    checked(X509_STORE_CTX_init(context.get(), anchors.get(), path.front().native_handle(), issuers.get()));
    X509_STORE_CTX_set_verify_cb(context.get(), waive_end_entity_dates);
    // Only the return value tells success. An error that the callback has waived may still be
    // recorded in the context.
    if (X509_verify_cert(context.get()) != 1) {
        const int error = X509_STORE_CTX_get_error(context.get());
        reject(reason_of(error), sentence_of(error));
    }

    std::vector<ZeltX509Certificate> chain;
    const STACK_OF(X509)* found = X509_STORE_CTX_get0_chain(context.get());
    for (int i = 0; i < sk_X509_num(found); ++i) {
        X509* certificate = sk_X509_value(found, i);
        // The context keeps ownership of the chain it returns, so each certificate needs a
        // reference of its own to outlive it; X509_free gives that back.
        checked(X509_up_ref(certificate));
        chain.emplace_back(std::shared_ptr<X509>(certificate, X509_free));
    }
    return chain;
}

void check_revocation(const ZeltX509Certificate& certificate, const ZeltX509Certificate& issuer,
                      const ZeltPKIXParameters& parameters) {
    // A list past its date still proves a revocation, though it no longer proves the absence of one.
    bool has_current_crl = false;
    for (const ZeltCertStore* store : parameters.get_cert_stores()) {
        for (const ZeltX509CRL& crl : store->get_crls()) {
            // Serial numbers are unique only within one issuer, so a list of another issuer says
            // nothing about this certificate.
            if (!crl.is_issued_by(issuer))
                continue;
            if (crl.is_revoked(certificate))
                reject(CertPathReason::kRevoked, "A CRL lists a certificate of the path as revoked.");
            // One current list is enough, and an outdated one after it does not undo that.
            has_current_crl |= crl.is_current();
        }
    }

    // The responders are asked even if a current CRL was found, so a revocation they report counts
    // although the list lacks it. If they leave the matter undetermined, the current CRL decides;
    // with only an outdated one the certificate is rejected.
    const OcspStatus status = _pki::ask_ocsp_responders(certificate, issuer, kOcspTimeout);
    if (status == OcspStatus::kRevoked)
        reject(CertPathReason::kRevoked, "An OCSP responder reports a certificate of the path as revoked.");
    if (status == OcspStatus::kUndetermined && !has_current_crl)
        reject(CertPathReason::kRevocationUndetermined, "No OCSP responder vouches for a certificate of the path.");
}

}  // namespace

ZeltPKIXParameters ZeltPKIXParameters::create(const key::ZeltKeyStore& key_store) {
    ZeltPKIXParameters parameters;
    for (const std::string& alias : key_store.list_aliases()) {
        if (key_store.is_certificate_entry(alias))
            parameters.trust_anchors_.push_back(ZeltX509Certificate::from(key_store.get_certificate(alias)));
    }
    return parameters;
}

std::unique_ptr<ZeltCertPathValidator> ZeltCertPathValidator::get_instance(std::string_view algorithm) {
    if (!_rt::equals_ignore_case(algorithm, "PKIX"))
        throw ZeltNoSuchAlgorithmException(kSource, "The given algorithm for path validation is unknown.");
    return std::make_unique<ZeltCertPathValidator>();
}

ZeltCertPathValidatorResult ZeltCertPathValidator::validate(const ZeltCertPath& path,
                                                            const ZeltPKIXParameters& parameters) const {
    check_name_chaining(path.get_certificates());
    const std::vector<ZeltX509Certificate> chain = verified_chain(path.get_certificates(), parameters);

    // From the anchor downwards, so that no address named by a revoked CA is contacted.
    if (parameters.is_revocation_enabled()) {
        // For a chain of end entity, CA and anchor, i = 2 tests the CA against the anchor and i =
        // 1 the end entity against the CA. The anchor itself is not tested, and if it is the whole
        // chain the loop does not run.
        for (std::size_t i = chain.size() - 1; i > 0; --i)
            check_revocation(chain[i - 1], chain[i], parameters);
    }
    return {chain.back()};
}

}  // namespace zelt::security::cert
