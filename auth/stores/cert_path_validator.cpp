#include "auth/stores/cert_path_validator.h"

#include <algorithm>

#include "auth/stores/cert_store.h"
#include "auth/stores/key_store.h"
#include "pki/cert_path_validator.h"
#include "pki/certificate_factory.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::security {

namespace cert = zelt::security::cert;

using zelt::_rt::equals_ignore_case;
using zelt::_rt::ZeltNullPointerException;

namespace {

constexpr char kSource[] = "_kiv::security::KivsCertPathValidator";

const cert::ZeltCertStore& installed_cert_store() {
    const auto* store = KivsCertStore::get_instance().get_cert_store();
    if (!store)
        throw ZeltNullPointerException(kSource, "No certificate store is loaded.");
    return *store;
}

const KivsKeyStore::Store& installed_key_store() {
    const auto* store = KivsKeyStore::get_instance().get_key_store();
    if (!store)
        throw ZeltNullPointerException(kSource, "No key store is loaded.");
    return *store;
}

bool names_user(std::string_view common_name, std::string_view user) {
    if (!common_name.starts_with('*'))
        return !common_name.empty() && equals_ignore_case(common_name, user);
    const std::string_view suffix = common_name.substr(1);
    return user.size() >= suffix.size() && equals_ignore_case(user.substr(user.size() - suffix.size()), suffix);
}

}  // namespace

std::unique_ptr<KivsCertPathValidator> KivsCertPathValidator::create(const CertPath& path) {
    return zelt::_rt::translate_bad_alloc(kSource, [&] { return std::make_unique<KivsCertPathValidator>(path); });
}

std::unique_ptr<KivsCertPathValidator> KivsCertPathValidator::create_for_certificate(const Certificate& certificate) {
    return create(*build_path(certificate));
}

std::unique_ptr<KivsCertPathValidator::CertPath> KivsCertPathValidator::build_path(const Certificate& certificate) {
    const cert::ZeltCertStore& store = installed_cert_store();
    auto path = cert::ZeltCertificateFactoryCertPathCreationParameter::create();
    path.add_certificate(certificate);

    for (;;) {
        cert::ZeltX509CertSelector selector;
        selector.set_subject(path.get_certificates().back().get_issuer_x500_principal());
        if (store.count(selector) == 0)
            break;

        // Two CAs may have certified each other.
        const cert::ZeltX509Certificate& issuer = store.get(selector, 0);
        const auto is_issuer = [&](const auto& added) {
            return std::ranges::equal(added.get_encoded(), issuer.get_encoded());
        };
        if (std::ranges::any_of(path.get_certificates(), is_issuer))
            break;
        path.add_certificate(issuer);
    }
    return cert::ZeltCertificateFactory().generate_cert_path(path);
}

void KivsCertPathValidator::init(std::string expected_name, CertNameKind kind, const CertValidationOptions& options) {
    expected_name_ = std::move(expected_name);
    name_kind_ = kind;
    options_ = options;
}

bool KivsCertPathValidator::validate() const {
    if (!validate_path())
        return false;
    if (!validate_date_and_time()) {
        zelt_log_info(kSource, "Validation of date and time in the certificate was failed.");
        return false;
    }
    if (!validate_common_name()) {
        zelt_log_info(kSource, "Validation of common name in the certificate was failed.");
        return false;
    }
    return true;
}

bool KivsCertPathValidator::validate_path() const {
    try {
        auto parameters = cert::ZeltPKIXParameters::create(installed_key_store());
        parameters.set_revocation_enabled(options_.ocsp_revocation && !options_.ignore_revocation);
        parameters.add_cert_store(installed_cert_store());
        cert::ZeltCertPathValidator::get_instance("PKIX")->validate(path_, parameters);
        return true;
    } catch (const cert::ZeltCertPathValidatorException& failure) {
        if (failure.get_reason() == cert::CertPathReason::kNoTrustAnchor && options_.ignore_unknown_ca) {
            zelt_log_info(kSource, "Ignored unknown CA in certificate path validation.");
            return true;
        }
        // The number alone tells a user nothing.
        zelt_log_info(kSource, "Validation of certificate path was failed (%u). %s",
                      static_cast<unsigned>(failure.get_reason()), failure.get_message().c_str());
    } catch (const zelt::_rt::ZeltException& failure) {
        report_exception(kSource, "Unexpected error in validating a certificate path. ", failure);
    }
    return false;
}

bool KivsCertPathValidator::validate_date_and_time() const {
    if (options_.ignore_date) {
        zelt_log_debug(kSource, "validate_date_and_time skipped [ignore_cert_date_and_time_invalid].");
        return true;
    }
    try {
        path_.get_certificate(0).check_validity();
        return true;
    } catch (const cert::ZeltCertificateNotYetValidException&) {
        zelt_log_debug(kSource, "validate_date_and_time skipped [no_yet_valid].");
    } catch (const cert::ZeltCertificateExpiredException&) {
        zelt_log_debug(kSource, "validate_date_and_time skipped [expired].");
    }
    return false;
}

bool KivsCertPathValidator::validate_common_name() const {
    if (options_.ignore_common_name) {
        zelt_log_debug(kSource, "validate_common_name skipped [ignore_cert_cn_invalid].");
        return true;
    }
    const cert::ZeltX509Certificate& certificate = path_.get_certificate(0);
    if (name_kind_ == CertNameKind::kUser)
        return names_user(certificate.get_subject_x500_principal().get_common_name(), expected_name_);
    return certificate.matches_host(expected_name_);
}

}  // namespace _kiv::security
