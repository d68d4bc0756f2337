#include <climits>

#include <gmock/gmock.h>

#include "pki/pki_utility.h"
#include "runtime/core/strings.h"
#include "tests/pki/loading.h"
#include "tests/support/thrown.h"

namespace zelt::security::cert {
namespace {

using test::load_certificate;
using test::shell;

TEST(Certificate, ReadsPemTrustedPemAndDerAlike) {
    test::Pki pki;
    const std::string x509 = "openssl x509 -in " + pki.make_certificate("host");
    const std::string der = shell(x509 + " -outform DER");
    const auto factory = ZeltCertificateFactory::get_instance("x.509");

    for (const std::string& encoded : {der, shell(x509 + " -text"), shell(x509 + " -addtrust serverAuth")})
        EXPECT_EQ(text_of(factory->generate_certificate(bytes_of(encoded))->get_encoded()), der);

    const auto certificate = factory->generate_certificate(bytes_of(der));
    EXPECT_EQ(certificate->get_public_key().get_algorithm(), "RSA");
    EXPECT_EQ(text_of(certificate->get_public_key().get_encoded()),
              shell("openssl pkey -pubout -outform DER -in " + pki.rsa_key()));

    Bytes buffer(der.size() - 1);
    buffer.resize(test::thrown_by<_rt::ZeltInsufficientBufferException>([&] {
                      certificate->get_encoded(buffer);
                  }).get_required_size());
    EXPECT_EQ(certificate->get_encoded(buffer), der.size());
    EXPECT_EQ(text_of(buffer), der);
}

TEST(Certificate, RefusesWhatIsNotExactlyOneCertificateOrCrl) {
    test::Pki pki;
    const std::string pem = test::read_file(pki.make_ca("root"));
    const std::string crl = test::read_file(pki.make_crl("root"));
    const std::string der = shell("openssl x509 -outform DER -in " + pki.certificate("root"));
    const ZeltCertificateFactory factory;

    for (const std::string& encoded :
         {std::string(), der.substr(0, der.size() - 1), der + "x", pem.substr(0, 200), crl})
        EXPECT_THROW(factory.generate_certificate(bytes_of(encoded)), ZeltCertificateException);

    const std::string without_end = crl.substr(0, crl.find("-----END"));
    for (const std::string& encoded : {der, pem, without_end, without_end + crl})
        EXPECT_THROW(factory.generate_crl(bytes_of(encoded)), ZeltCRLException);
    EXPECT_EQ(ZeltPKIUtility::get_crl_issuer_name(*factory.generate_crl(bytes_of(pem + crl))), "CN=root");
}

TEST(Certificate, TellsNamesConstraintsDatesAndSigner) {
    test::Pki pki;
    const auto root = load_certificate(pki.make_ca("root"));
    const auto limited = load_certificate(pki.make_ca(
        "limited", {.validity = test::Validity::kExpired, .extensions = "basicConstraints=CA:TRUE,pathlen:2"}));
    const auto host = load_certificate(
        pki.make_certificate("host", {.issuer = "root",
                                      .subject = "/OU=Lab/C=CH/ST=ZH/L=Zürich/title=Dr/O=Example/CN=a, b/CN=second",
                                      .validity = test::Validity::kNotYetValid}));
    // Shown to people, a name from a peer can neither start a line nor move the cursor.
    const auto hostile =
        load_certificate(pki.make_certificate("hostile", {.issuer = "root", .subject = "/O=\x1B[2J/CN=a\nforged"}));

    EXPECT_EQ(ZeltPKIUtility::get_subject_name(host), "OU=Lab, C=CH, ST=ZH, L=Zürich, O=Example, CN=a, b, CN=second");
    EXPECT_EQ(host.get_subject_x500_principal().get_common_name(), "a, b");
    EXPECT_EQ(ZeltPKIUtility::get_subject_name(hostile), "O=\\x1B[2J, CN=a\\nforged");
    EXPECT_EQ(hostile.get_subject_x500_principal().get_common_name(), "a\nforged");
    EXPECT_TRUE(host.get_issuer_x500_principal().equals(root.get_subject_x500_principal()));
    EXPECT_FALSE(host.get_issuer_x500_principal().equals(limited.get_subject_x500_principal()));

    EXPECT_EQ(root.get_basic_constraints(), INT_MAX);
    EXPECT_EQ(limited.get_basic_constraints(), 2);
    EXPECT_EQ(host.get_basic_constraints(), -1);

    EXPECT_NO_THROW(root.check_validity());
    EXPECT_THROW(limited.check_validity(), ZeltCertificateExpiredException);
    EXPECT_THROW(host.check_validity(), ZeltCertificateNotYetValidException);

    EXPECT_NO_THROW(host.verify(root.get_public_key()));
    EXPECT_THROW(host.verify(limited.get_public_key()), ZeltCertificateException);
    EXPECT_THROW(host.verify(key::ZeltPublicKey(bytes_of("no key"), "RSA")), ZeltInvalidKeyException);
}

TEST(Certificate, KeepsANulInTheCommonName) {
    test::Pki pki;
    std::string der = shell("openssl x509 -outform DER -in " + pki.make_ca("victim_.evil"));
    const std::string name("victim\0.evil", 12);
    _rt::zelt_replace_all(der, "victim_.evil", name);
    const auto certificate = ZeltCertificateFactory().generate_certificate(bytes_of(der));
    EXPECT_EQ(certificate->get_subject_x500_principal().get_common_name(), name);
}

}  // namespace
}  // namespace zelt::security::cert
