#pragma once

#include <memory>
#include <string>

#include "crypto/key/key.h"

namespace zelt::security::cert {

/// What key stores and signatures need of a certificate. The PKI implements it.
class ZeltCertificate {
public:
    virtual ~ZeltCertificate() = default;

    /// A copy of the same dynamic type.
    virtual std::unique_ptr<ZeltCertificate> clone() const = 0;
    /// Such as "X.509".
    virtual const std::string& get_type() const = 0;
    /// Throws `ZeltIllegalStateException` when the certificate holds none.
    virtual const key::ZeltPublicKey& get_public_key() const = 0;

protected:
    ZeltCertificate() = default;
    ZeltCertificate(const ZeltCertificate&) = default;
    ZeltCertificate& operator=(const ZeltCertificate&) = default;
};

}  // namespace zelt::security::cert
