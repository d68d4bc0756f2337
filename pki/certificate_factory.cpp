/*
 * Turns encoded bytes into certificates, revocation lists and paths. Both decoders try the bytes
 * as DER first and search them for a PEM block only if that fails. find_pem reports a missing or
 * damaged block as empty bytes, which do not decode either, so each kind of bad input ends in the
 * same exception of its decoder. A path is put together from decoded certificates without a test
 * that they belong together; that is left to validation.
 */
#include "pki/certificate_factory.h"

#include <openssl/x509.h>

#include "pki/keyfile/lines.h"
#include "pki/keyfile/openssl.h"
#include "pki/keyfile/pem.h"
#include "runtime/core/strings.h"

namespace zelt::security::cert {

using _pki::from_der;

namespace {

constexpr char kSource[] = "zelt::security::cert::ZeltCertificateFactory";

using Certificate = _pki::Owned<X509, X509_free>;
using RevocationList = _pki::Owned<X509_CRL, X509_CRL_free>;

/// The bytes in the first block of the class; none when there is no such block or it is damaged.
SecretBytes find_pem(ZeltCredentialClass wanted, std::string_view text) {
    while (!text.empty()) {
        // take_line cuts the line off text, but from_text needs the block with its first line, so
        // the position before the cut is kept.
        const std::string_view from_here = text;
        const auto block = ZeltPKITextEncodedCredential::from_first_line(_pki::take_line(text));
        if (!block || block->get_class() != wanted)
            continue;
        try {
            return _pki::read_pem(ZeltPKITextEncodedCredential::from_text(from_here));
        } catch (const _rt::ZeltIllegalArgumentException&) {
            // The search ends at a damaged block, even if an intact one of the same class follows.
            break;
        }
    }
    return {};
}

}  // namespace

std::unique_ptr<ZeltCertificateFactory> ZeltCertificateFactory::get_instance(std::string_view type) {
    if (!_rt::equals_ignore_case(type, kX509Type))
        throw ZeltCertificateException(kSource, "The given type of a certificate is unknown.");
    return std::make_unique<ZeltCertificateFactory>();
}

std::unique_ptr<ZeltX509Certificate> ZeltCertificateFactory::generate_certificate(ByteView encoded) const {
    auto certificate = from_der<Certificate>(d2i_X509, encoded);
    // d2i_X509_AUX also accepts the trust settings that may follow the certificate in such a
    // block, and reads a plain certificate as well.
    if (!certificate)
        certificate =
            from_der<Certificate>(d2i_X509_AUX, find_pem(ZeltCredentialClass::kCertificate, text_of(encoded)));
    if (!certificate)
        throw ZeltCertificateException(kSource, "The given data is not an X.509 certificate.");

    // The uses that a "TRUSTED CERTIFICATE" block lists are those of TLS and mail. None is ours.
    X509_trust_clear(certificate.get());
    return std::make_unique<ZeltX509Certificate>(std::move(certificate));
}

std::unique_ptr<ZeltX509CRL> ZeltCertificateFactory::generate_crl(ByteView encoded) const {
    auto list = from_der<RevocationList>(d2i_X509_CRL, encoded);
    if (!list)
        list = from_der<RevocationList>(d2i_X509_CRL, find_pem(ZeltCredentialClass::kCrl, text_of(encoded)));
    if (!list)
        throw ZeltCRLException(kSource, "The given data is not an X.509 CRL.");
    return std::make_unique<ZeltX509CRL>(std::move(list));
}

std::unique_ptr<ZeltCertPath> ZeltCertificateFactory::generate_cert_path(
    const ZeltCertificateFactoryCertPathCreationParameter& parameter) const {
    // This upholds the rule that a path is never empty, on which the validator relies when it
    // takes the front certificate.
    if (parameter.get_certificates().empty())
        throw ZeltCertificateException(kSource, "A certificate path needs a certificate.");
    // The constructor is private and make_unique is no friend, so the path is made here and then
    // moved into place.
    return std::make_unique<ZeltCertPath>(ZeltCertPath(parameter.get_certificates()));
}

}  // namespace zelt::security::cert
