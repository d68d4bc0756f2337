#pragma once

#include <string>
#include <utility>

#include "crypto/exceptions.h"

namespace zelt::security::cert {

using ZeltCertificateException = SecurityExceptionType<"zelt::security::cert::ZeltCertificateException">;
using ZeltCertificateExpiredException =
    _rt::ExceptionType<"zelt::security::cert::ZeltCertificateExpiredException", ZeltCertificateException>;
using ZeltCertificateNotYetValidException =
    _rt::ExceptionType<"zelt::security::cert::ZeltCertificateNotYetValidException", ZeltCertificateException>;
using ZeltCRLException = SecurityExceptionType<"zelt::security::cert::ZeltCRLException">;
using ZeltCertPathBuilderException = SecurityExceptionType<"zelt::security::cert::ZeltCertPathBuilderException">;

/// Why a certificate path is not trusted. The numbers appear in the log.
enum class CertPathReason : unsigned {
    kExpired = 1,
    kInvalidSignature = 2,
    kNotYetValid = 3,
    kRevoked = 4,
    kRevocationUndetermined = 5,
    kUnspecified = 6,  ///< Such as an issuer that is no CA, or a path longer than a CA allows.
    kNameChaining = 10,
    kNoTrustAnchor = 11,
};

class ZeltCertPathValidatorException
    : public _rt::ExceptionType<"zelt::security::cert::ZeltCertPathValidatorException", ZeltGeneralSecurityException,
                                ZeltCertPathValidatorException> {
public:
    ZeltCertPathValidatorException(_rt::Origin origin, std::string message, CertPathReason reason)
        : ExceptionType(origin, std::move(message)), reason_(reason) {}

    CertPathReason get_reason() const noexcept { return reason_; }

private:
    CertPathReason reason_;
};

}  // namespace zelt::security::cert
