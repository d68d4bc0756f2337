#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/certificate.h"
#include "pki/exceptions.h"
#include "pki/x500_principal.h"

struct x509_st;

namespace zelt::security::cert {

inline constexpr char kX509Type[] = "X.509";

/// An immutable X.509 certificate, made by `ZeltCertificateFactory`. Any number of threads may read one.
class ZeltX509Certificate final : public ZeltCertificate {
public:
    static constexpr int kNotCa = -1;

    explicit ZeltX509Certificate(std::shared_ptr<x509_st> certificate);

    /// Null for a certificate of another type.
    static const ZeltX509Certificate* cast(const ZeltCertificate& certificate) noexcept;
    /// Throws `ZeltCertificateException` for a certificate of another type.
    static const ZeltX509Certificate& from(const ZeltCertificate& certificate);

    std::unique_ptr<ZeltCertificate> clone() const override;
    const std::string& get_type() const override;
    const key::ZeltPublicKey& get_public_key() const override;

    /// The DER form.
    ByteView get_encoded() const noexcept { return encoded_; }
    /// Copies the DER form out and returns its length. A short buffer throws `ZeltInsufficientBufferException`.
    std::size_t get_encoded(MutableByteView buffer) const;

    const ZeltX500Principal& get_subject_x500_principal() const noexcept { return subject_; }
    const ZeltX500Principal& get_issuer_x500_principal() const noexcept { return issuer_; }

    /// `kNotCa`, or how many CAs may stand below this one: the largest `int` when there is no limit.
    int get_basic_constraints() const;

    /// Whether the certificate is for this host, as RFC 6125 has it. Its DNS and IP subjectAltName entries decide when
    /// it has any, and otherwise its first common name. A name that the resolver takes for an address matches an IP
    /// entry alone. A wildcard stands for one whole left-most label, of a name with at least three.
    bool matches_host(std::string_view host) const;

    /// Throws `ZeltCertificateExpiredException` or `ZeltCertificateNotYetValidException`.
    void check_validity() const;
    /// Throws `ZeltCertificateException` when the key did not sign this certificate, `ZeltInvalidKeyException` when it
    /// cannot be loaded, and `ZeltSignatureException` when the check cannot be made.
    void verify(const key::ZeltPublicKey& issuer_key) const;

    /// Not const only because OpenSSL takes it so.
    x509_st* native_handle() const noexcept { return certificate_.get(); }

private:
    std::shared_ptr<x509_st> certificate_;
    Bytes encoded_;
    ZeltX500Principal subject_;
    ZeltX500Principal issuer_;
    std::optional<key::_factory::ZeltX509PublicKey> public_key_;
};

}  // namespace zelt::security::cert
