/*
 * Checks certification paths against a key store of anchors and compares the reason for the
 * failure, if there is one. Tests issue certificates from the fixture's PKI, add anchors, CRLs or
 * further certificates to the shared stores, and ask verdict() about a path given by names.
 * verdict() builds its parameters afresh on each call, so changes to the stores or to revocation_
 * count from the next call on.
 */
#include <gmock/gmock.h>

#include "pki/cert_path_validator.h"
#include "tests/pki/loading.h"

namespace zelt::security::cert {
namespace {

using enum CertPathReason;
using test::load_certificate;
using test::Validity;

// An empty reason means that validation threw nothing.
constexpr std::optional<CertPathReason> kTrusted;
constexpr char kClosedPort[] = "http://127.0.0.1:1/";

/// A trusted "root", and "middle" below it.
class PathValidation : public testing::Test {
protected:
    PathValidation() {
        anchors_.set_certificate_entry("root", load_certificate(pki_.make_ca("root")));
        pki_.make_ca("middle", {.issuer = "root"});
    }

    // Only validator exceptions turn into a reason; any other escapes and fails the test.
    std::optional<CertPathReason> verdict(std::initializer_list<std::string> names) const {
        const auto store = ZeltCertStore::get_instance("Collection", collection_);
        auto parameters = ZeltPKIXParameters::create(anchors_);
        parameters.add_cert_store(*store);
        parameters.set_revocation_enabled(revocation_);
        try {
            ZeltCertPathValidator::get_instance("PKIX")->validate(test::path_of(pki_, names), parameters);
            return kTrusted;
        } catch (const ZeltCertPathValidatorException& failure) {
            return failure.get_reason();
        }
    }

    void add_crl(const std::string& ca, Validity validity = Validity::kCurrent) {
        collection_.add_crl(test::load_crl(pki_.make_crl(ca, validity)));
    }

    test::Pki pki_;
    key::ZeltKeyStore anchors_;
    ZeltCollectionCertStoreParameters collection_;
    bool revocation_ = true;
};

TEST_F(PathValidation, ReachesTheAnchorThroughThePathOrTheStore) {
    pki_.make_certificate("host", {.issuer = "middle"});
    EXPECT_EQ(verdict({"host", "middle"}), kTrusted);
    EXPECT_EQ(verdict({"host", "middle", "root"}), kTrusted);
    // The root did not issue "host", so this order breaks the chain of names. With "host" alone
    // the issuer is missing until "middle" is in the store.
    EXPECT_EQ(verdict({"host", "root", "middle"}), kNameChaining);
    EXPECT_EQ(verdict({"host"}), kNoTrustAnchor);
    collection_.add_certificate(load_certificate(pki_.certificate("middle")));
    EXPECT_EQ(verdict({"host"}), kTrusted);
}

TEST_F(PathValidation, TrustsNothingButTheAnchors) {
    pki_.make_certificate("self");
    EXPECT_EQ(verdict({"self"}), kNoTrustAnchor);

    // Neither having the anchor's name, nor being in the store, nor going with a private key makes an anchor.
    const auto impostor = load_certificate(pki_.make_ca("impostor", {.subject = "/CN=root"}));
    collection_.add_certificate(impostor);
    anchors_.begin_key_entry("own", key::_factory::ZeltPKCS8PrivateKey());
    anchors_.add_certificate_to_key_entry(impostor);
    anchors_.commit_key_entry();
    pki_.make_certificate("host", {.issuer = "impostor"});
    EXPECT_EQ(verdict({"host", "impostor"}), kNoTrustAnchor);

    // Once the key store is empty, the root's own certificate in the path does not make it an
    // anchor.
    anchors_.clear_entries();
    EXPECT_EQ(verdict({"middle", "root"}), kNoTrustAnchor);
}

TEST_F(PathValidation, TestsTheDatesOfCasOnly) {
    pki_.make_certificate("old host", {.issuer = "root", .validity = Validity::kExpired});
    // Expiry of the end entity is passed over, but the dates of a CA count, even those of an
    // anchor, as "old" shows below.
    EXPECT_EQ(verdict({"old host"}), kTrusted);

    pki_.make_ca("early", {.issuer = "root", .validity = Validity::kNotYetValid});
    pki_.make_certificate("host", {.issuer = "early"});
    EXPECT_EQ(verdict({"host", "early"}), kNotYetValid);

    anchors_.set_certificate_entry("old", load_certificate(pki_.make_ca("old", {.validity = Validity::kExpired})));
    pki_.make_certificate("host", {.issuer = "old"});
    EXPECT_EQ(verdict({"host"}), kExpired);
}

TEST_F(PathValidation, RefusesForgedSignaturesAndIssuersWithoutTheRight) {
    Bytes der = copy_of(load_certificate(pki_.certificate("middle")).get_encoded());
    // A certificate ends with its signature, so this flip leaves name and key intact: "host" still
    // verifies against "forged", while the root's signature on "forged" doesn't.
    der.back() ^= 1;
    pki_.folder().write("forged.crt", text_of(der));
    pki_.make_certificate("host", {.issuer = "middle"});
    EXPECT_EQ(verdict({"host", "forged"}), kInvalidSignature);

    pki_.make_certificate("below host", {.issuer = "host"});
    EXPECT_EQ(verdict({"below host", "host", "middle"}), kUnspecified);

    // With pathlen:0, "last" may issue end entities but no CA that issues in turn, so "one too
    // many" breaks the limit.
    pki_.make_ca("last", {.issuer = "root", .extensions = "basicConstraints = CA:TRUE, pathlen:0"});
    pki_.make_ca("one too many", {.issuer = "last"});
    pki_.make_certificate("deep", {.issuer = "one too many"});
    EXPECT_EQ(verdict({"deep", "one too many", "last"}), kUnspecified);
}

TEST_F(PathValidation, FindsRevokedEndEntitiesAndCasInCrls) {
    pki_.make_certificate("good", {.issuer = "middle"});
    pki_.make_certificate("bad", {.issuer = "middle"});
    pki_.revoke("bad");
    // With no responder named in the certificates, even an expired CRL decides: it lists "bad" and
    // clears "good".
    add_crl("middle", Validity::kExpired);
    EXPECT_EQ(verdict({"good", "middle"}), kTrusted);
    EXPECT_EQ(verdict({"bad", "middle"}), kRevoked);

    pki_.revoke("middle");
    add_crl("root");
    EXPECT_EQ(verdict({"good", "middle"}), kRevoked);
    revocation_ = false;
    EXPECT_EQ(verdict({"bad", "middle"}), kTrusted);
}

TEST_F(PathValidation, AsksTheResponderEvenWithACrlAtHand) {
    const test::OcspResponder responder(pki_, "middle");
    pki_.make_certificate("host", {.issuer = "middle", .ocsp_url = responder.url()});
    responder.refresh();
    EXPECT_EQ(verdict({"host", "middle"}), kTrusted);

    // This CRL is made before the revocation and doesn't list "host", so kRevoked can only come
    // from the responder.
    add_crl("middle");
    pki_.revoke("host");
    responder.refresh();
    EXPECT_EQ(verdict({"host", "middle"}), kRevoked);
}

TEST_F(PathValidation, OnlyACurrentCrlOfTheIssuerMakesUpForADeadResponder) {
    pki_.make_certificate("host", {.issuer = "middle", .ocsp_url = kClosedPort});
    pki_.make_ca("impostor", {.subject = "/CN=middle"});
    // None of these three will do: the first has the right issuer name but the wrong key, the
    // second comes from another CA, and the third is out of date.
    add_crl("impostor");
    add_crl("root");
    add_crl("middle", Validity::kExpired);
    EXPECT_EQ(verdict({"host", "middle"}), kRevocationUndetermined);
    add_crl("middle");
    EXPECT_EQ(verdict({"host", "middle"}), kTrusted);
}

}  // namespace
}  // namespace zelt::security::cert
