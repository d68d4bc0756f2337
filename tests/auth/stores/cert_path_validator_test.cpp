/*
 * Issues small sets of certificates and checks which of them the path validator accepts: what each
 * option waives, how a host or a user is matched to a certificate, and how a path is put together
 * from the store. A fixture test makes its certificates, loads the CA file and, where it needs
 * one, a revocation list into the stores, and then lets a validator go through init() and
 * validate(). The stores belong to the process and not to the fixture, which is why the last test
 * needs a process of its own to see them unloaded.
 */
#include "auth/stores/cert_path_validator.h"

#include <gmock/gmock.h>

#include "auth/stores/cert_store.h"
#include "auth/stores/key_store.h"
#include "tests/pki/loading.h"
#include "tests/support/captured_log.h"

namespace _kiv::security {
namespace {

using test::load_certificate;
using testing::HasSubstr;

class CertPathValidator : public testing::Test {
protected:
    // Fills both stores from the same CA file. A test has to call it before it validates, and a
    // later call takes the place of the former.
    static void load_stores(const std::string& ca_file, const std::string& crl_file = {}) {
        KivsKeyStore::load_system_key_store(ca_file);
        KivsCertStore::load_system_cert_store(ca_file, "", crl_file, "");
    }

    // The path holds the certificate alone, so its issuer has to come from the loaded store. A new
    // validator each time keeps one call's options from the next.
    bool trusts(const std::string& certificate, const std::string& name, CertValidationOptions options = {},
                CertNameKind kind = CertNameKind::kHost) const {
        const auto validator = KivsCertPathValidator::create(test::path_of(pki_, {certificate}));
        validator->init(name, kind, options);
        return validator->validate();
    }

    test::Pki pki_;
    const std::string root_ = pki_.make_ca("root");
};

TEST_F(CertPathValidator, EachFaultIsWaivedByItsOwnSettingAndNoOther) {
    pki_.make_ca("stranger");
    pki_.make_certificate("good", {.issuer = "root", .subject = "/CN=host"});
    pki_.make_certificate("unknown", {.issuer = "stranger", .subject = "/CN=host"});
    pki_.make_certificate("expired", {.issuer = "root", .subject = "/CN=host", .validity = test::Validity::kExpired});
    pki_.make_certificate("misnamed", {.issuer = "root"});
    pki_.make_certificate("revoked", {.issuer = "root", .subject = "/CN=host"});
    // Has to come before make_crl, which writes the list that load_stores reads.
    pki_.revoke("revoked");
    load_stores(root_, pki_.make_crl("root"));

    using Options = CertValidationOptions;
    const struct {
        const char* certificate;
        bool Options::*waiver;
        const char* complaint;
    } faults[] = {
        {"unknown", &Options::ignore_unknown_ca,
         "Validation of certificate path was failed (11). Unable to get local issuer certificate."},
        {"expired", &Options::ignore_date, "Validation of date and time in the certificate was failed."},
        {"misnamed", &Options::ignore_common_name, "Validation of common name in the certificate was failed."},
        {"revoked", &Options::ignore_revocation,
         "Validation of certificate path was failed (4). A CRL lists a certificate of the path as revoked."},
    };
    for (const auto& fault : faults) {
        const test::CapturedLog log;
        for (const auto& waived : faults) {
            Options options{.ocsp_revocation = true};
            options.*waived.waiver = true;
            // Four faults by four waivers: of the 16 runs only those pass in which a fault meets
            // its own waiver.
            EXPECT_EQ(trusts(fault.certificate, "host", options), &fault == &waived)
                << fault.certificate << " with the waiver for " << waived.certificate;
        }
        EXPECT_THAT(log.text(), HasSubstr(fault.complaint));
    }
    // The good certificate passes without a waiver, so the refusals above come from the faults
    // alone. The revoked one passes once the revocation check is off, and a certificate with two
    // faults is not saved by the waiver for one.
    EXPECT_TRUE(trusts("good", "host", {.ocsp_revocation = true}));
    EXPECT_TRUE(trusts("revoked", "host", {.ocsp_revocation = false}));
    EXPECT_FALSE(trusts("unknown", "elsewhere", {.ignore_unknown_ca = true}));
}

TEST_F(CertPathValidator, NamesTheHostAsRfc6125Says) {
    load_stores(root_);
    // An e-mail entry alone does not displace the common name, whereas a DNS or an IP entry does.
    // A wildcard needs at least two labels behind it: *.example.test takes a.example.test, but
    // *.test does not take example.test. In /O=CN=victim,/CN=evil the organisation only looks like
    // a common name, which would mislead a search through the subject as text.
    const struct {
        const char* subject;
        const char* alt_names;  ///< Empty: no subjectAltName.
        const char* name;
        bool matches;
    } cases[] = {
        // The subjectAltName decides, and the common name counts only without one.
        {"/CN=server", "IP:127.0.0.1", "127.0.0.1", true},
        {"/CN=server", "IP:::1", "::1", true},
        {"/CN=server", "IP:127.0.0.1", "127.0.0.2", false},
        {"/CN=localhost", "DNS:nothere.example", "localhost", false},
        {"/CN=localhost", "IP:127.0.0.1", "localhost", false},
        {"/CN=server", "email:a@b.example, DNS:Host.Example, DNS:other", "host.example", true},
        {"/CN=host.example", "email:a@b.example", "host.example", true},
        {"/CN=Host.Example", "", "host.example", true},
        {"/CN=host", "", "host.example", false},
        // An address matches an IP entry alone, in the form that the resolver reads.
        {"/CN=127.0.0.1", "", "127.0.0.1", false},
        {"/CN=server", "DNS:127.0.0.1", "127.0.0.1", false},
        {"/CN=server", "IP:127.0.0.1", "127.1", true},
        {"/CN=server", "DNS:*.0.0.1", "127.0.0.1", false},
        // A wildcard is one whole left-most label.
        {"/CN=*", "", "anything", false},
        {"/CN=*host", "", "localhost", false},
        {"/CN=server", "DNS:*", "localhost", false},
        {"/CN=server", "DNS:*.example.test", "a.example.test", true},
        {"/CN=server", "DNS:*.example.test", "a.b.example.test", false},
        {"/CN=server", "DNS:*.example.test", "example.test", false},
        {"/CN=server", "DNS:*.example.test", ".example.test", false},
        {"/CN=server", "DNS:f*.example.test", "foo.example.test", false},
        {"/CN=server", "DNS:*.test", "example.test", false},
        {"/CN=*.example.test", "", "a.example.test", true},
        {"/CN=*.example.test", "", "a.example.test.evil", false},
        // The first common name, and all of it.
        {"/O=nameless", "", "", false},
        {"/O=CN=victim,/CN=evil", "", "victim", false},
        {"/CN=victim,evil", "", "victim", false},
        {"/CN=evil/CN=victim", "", "victim", false},
    };
    for (const auto& [subject, alt_names, name, matches] : cases) {
        const std::string extensions = *alt_names ? std::string("subjectAltName = ") + alt_names : "";
        pki_.make_certificate("named", {.issuer = "root", .subject = subject, .extensions = extensions});
        EXPECT_EQ(trusts("named", name), matches) << subject << " " << alt_names << " for " << name;
    }
}

TEST_F(CertPathValidator, NamesAUserByTheCommonNameAlone) {
    load_stores(root_);
    // Letter case is ignored, and a * stands for any run of characters, unlike in a host name:
    // *ice covers alice, while *alice. fails on the dot that alice lacks. Of two common names the
    // first counts; neither the organisation nor a subjectAltName does.
    const struct {
        const char* subject;
        const char* alt_names;  ///< Empty: no subjectAltName.
        bool for_alice;
    } cases[] = {
        {"/CN=alice", "DNS:laptop.example", true},
        {"/CN=bob", "DNS:alice", false},
        {"/CN=ALICE", "", true},
        {"/CN=*", "", true},
        {"/CN=*ice", "", true},
        {"/CN=*alice.", "", false},
        {"/CN=alice/CN=bob", "", true},
        {"/CN=bob/CN=alice", "", false},
        {"/O=alice", "email:alice@example.test", false},
    };
    for (const auto& [subject, alt_names, for_alice] : cases) {
        const std::string extensions = *alt_names ? std::string("subjectAltName = ") + alt_names : "";
        pki_.make_certificate("user", {.issuer = "root", .subject = subject, .extensions = extensions});
        EXPECT_EQ(trusts("user", "alice", {}, CertNameKind::kUser), for_alice) << subject << " " << alt_names;
    }
    // The same certificate does not name a host "alice".
    pki_.make_certificate("user", {.issuer = "root", .subject = "/CN=alice", .extensions = "subjectAltName = DNS:a"});
    EXPECT_FALSE(trusts("user", "alice"));
}

TEST_F(CertPathValidator, BuildsAPathFromTheStoreAndStopsAtALoop) {
    const std::string middle = pki_.make_ca("middle", {.issuer = "root"});
    const auto alice = load_certificate(pki_.make_certificate("alice", {.issuer = "middle"}));
    load_stores(root_);
    // The issuer, middle, is not in the store, so the path ends at the certificate itself instead
    // of failing.
    EXPECT_EQ(KivsCertPathValidator::build_path(alice)->get_certificates().size(), 1U);

    load_stores(pki_.join("ca", {middle, root_}));
    const auto validator = KivsCertPathValidator::create_for_certificate(alice);
    validator->init("alice", CertNameKind::kUser, {});
    EXPECT_TRUE(validator->validate());

    // middle names root as its issuer, and crossed, whose subject is root, names middle: alice,
    // middle, crossed, then middle again. The search ends before the repetition, with 3
    // certificates; without that stop it would go round for ever.
    load_stores(pki_.join("ca", {middle, pki_.make_ca("crossed", {.issuer = "middle", .subject = "/CN=root"})}));
    EXPECT_EQ(KivsCertPathValidator::build_path(alice)->get_certificates().size(), 3U);
}

TEST(CertPathValidatorDeathTest, SaysNoWhenNoStoreWasLoaded) {
    // This style runs the statement in a new process, where no other test has loaded a store.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto refuses_and_says_why = [] {
        test::Pki pki;
        pki.make_ca("host");
        const test::CapturedLog log;
        KivsCertPathValidator validator(test::path_of(pki, {"host"}));
        // The waiver for an unknown issuer does not help when there is no store at all, and the
        // log has to tell the cause.
        validator.init("host", CertNameKind::kHost, {.ignore_unknown_ca = true});
        return !validator.validate() && log.text().find("Unexpected error in validating") != std::string::npos;
    };
    // The child reports through its exit code, and _exit ends it at once, without handing back to
    // the test runner.
    EXPECT_EXIT(_exit(refuses_and_says_why() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace _kiv::security
