/*
 * Checks which server certificates the client accepts and whether its TLS options take effect. The
 * fixture issues certificates from a CA of its own, connect() makes a pair with one of them, and
 * the tests look at the client's error: 0 for success, EKEYREJECTED for a refused certificate and
 * other codes for failures that have nothing to do with trust. The client connects to localhost
 * unless a test says otherwise, which is also the name that certificates get by default.
 */
#include <gmock/gmock.h>

#include "tests/engines/ws/pair.h"
#include "tests/support/pki.h"

namespace {

using test::Validity;
using test::WsPair;
using testing::HasSubstr;
using testing::Optional;

class WsTls : public testing::Test {
protected:
    // Without extensions of its own a certificate is made out to localhost. A test that wants one
    // without any alternative name must therefore pass some other extension, as "by-name" does
    // below.
    std::string issue(const std::string& name, test::CertificateOptions options) {
        if (options.extensions.empty())
            options.extensions = "subjectAltName = DNS:localhost";
        return pki.make_certificate(name, options);
    }

    WsPair connect(const WsTlsOptions& tls, const std::string& certificate, const std::string& host = "localhost") {
        return WsPair({.client = {tls, {.direct = true}}, .server = {certificate, pki.rsa_key()}, .host = host});
    }

    test::Pki pki;
    // Made with pki, so it has to be declared after it.
    const std::string ca = pki.make_ca("root");
};

TEST_F(WsTls, EachSwitchLiftsItsOwnCheckAndNoOther) {
    // One bit for each fault a certificate can have and for the switch that lifts it, so that
    // faults and switches can be compared as masks.
    enum Check : unsigned { kIssuer = 1, kName = 2, kDate = 4, kRevocation = 8, kAll = 15 };
    pki.make_ca("stranger");
    const std::string elsewhere = "subjectAltName = DNS:elsewhere";
    const std::pair<std::string, unsigned> cases[] = {
        {issue("sound", {.issuer = "root"}), 0},
        {issue("foreign", {.issuer = "stranger"}), kIssuer},
        {issue("self-signed", {}), kIssuer},
        {issue("misnamed", {.issuer = "root", .extensions = elsewhere}), kName},
        {issue("expired", {.issuer = "root", .validity = Validity::kExpired}), kDate},
        {issue("early", {.issuer = "root", .validity = Validity::kNotYetValid}), kDate},
        {issue("revoked", {.issuer = "root"}), kRevocation},
        {issue("hopeless", {.issuer = "stranger", .validity = Validity::kExpired, .extensions = elsewhere}),
         kIssuer | kName | kDate},
    };
    // Comes after the certificate is issued and before the revocation list is made, which would
    // otherwise not contain it.
    pki.revoke("revoked");
    const std::string trust = pki.join("trust", {ca, pki.make_crl("root")});

    for (const auto& [certificate, faults] : cases) {
        // Lifts first exactly the faults of the certificate and then all checks but one.
        for (const unsigned lifted :
             {faults, kAll - kIssuer + 0u, kAll - kName + 0u, kAll - kDate + 0u, kAll - kRevocation + 0u}) {
            const WsPair pair = connect({.ignore_unknown_ca = (lifted & kIssuer) != 0,
                                         .ignore_revocation = (lifted & kRevocation) != 0,
                                         .ignore_name_mismatch = (lifted & kName) != 0,
                                         .ignore_date = (lifted & kDate) != 0,
                                         .ca_file = trust},
                                        certificate);
            // The certificate is refused if a fault remains that is not lifted. The hopeless one
            // has 7: with all but the name lifted, 15 - 2 = 13, there remains 7 & ~13 = 2, so it
            // is refused. The expired one has 4, of which 13 leaves nothing.
            EXPECT_EQ(pair.error, (faults & ~lifted) != 0 ? EKEYREJECTED : 0) << certificate << ", lifted " << lifted;
        }
    }
}

TEST_F(WsTls, AllFourSwitchesStillRefuseACertificateThatIsUnsoundOtherwise) {
    // Has the right name and issuer, but its extended key usage allows only clients, which no
    // switch covers.
    const std::string for_clients =
        issue("for-clients",
              {.issuer = "root", .extensions = "subjectAltName = DNS:localhost\nextendedKeyUsage = clientAuth"});
    issue("no-authority", {.issuer = "root", .extensions = "basicConstraints = critical, CA:false"});
    // The server's own certificate comes first and its issuer after it. That issuer is signed by
    // the root but marked as no CA, so it may not sign others.
    const std::string under_no_authority =
        pki.join("under-no-authority", {issue("under", {.issuer = "no-authority"}), pki.certificate("no-authority")});
    for (const std::string& certificate : {for_clients, under_no_authority}) {
        const WsPair pair = connect({.ignore_unknown_ca = true,
                                     .ignore_revocation = true,
                                     .ignore_name_mismatch = true,
                                     .ignore_date = true,
                                     .ca_file = ca},
                                    certificate);
        EXPECT_EQ(pair.error, EKEYREJECTED) << certificate;
    }
}

TEST_F(WsTls, NothingIsTrustedByDefaultOrByAccident) {
    const std::string certificate = issue("server", {.issuer = "root"});
    // The sound case comes first, so that the refusals below are due to the one thing that each
    // changes.
    EXPECT_EQ(connect({.ca_file = ca}, certificate).error, 0);
    EXPECT_EQ(connect({}, certificate).error, EKEYREJECTED);
    // A CA file that cannot be read leaves the client trusting nobody; the check is not dropped.
    EXPECT_EQ(connect({.ca_file = ca + ".missing"}, certificate).error, EKEYREJECTED);
    EXPECT_EQ(connect({.ca_file = ca}, certificate, "127.0.0.1").error, EKEYREJECTED);
    // Without a certificate the server does not speak TLS, so the handshake itself fails and there
    // is nothing to reject.
    EXPECT_EQ(connect({.ca_file = ca}, "").error, EPROTO);
    EXPECT_NE(connect({.ca_file = ca}, certificate + ".missing").error, 0);

    // The common name counts only for a certificate without DNS or IP entries.
    const std::string by_address = issue(
        "by-address", {.issuer = "root", .subject = "/CN=localhost", .extensions = "subjectAltName = IP:127.0.0.1"});
    EXPECT_EQ(connect({.ca_file = ca}, by_address, "127.0.0.1").error, 0);
    // Any spelling of the address that is connected to, as the resolver reads it.
    EXPECT_EQ(connect({.ca_file = ca}, by_address, "127.1").error, 0);
    EXPECT_EQ(connect({.ca_file = ca}, by_address).error, EKEYREJECTED);
    const std::string by_name =
        issue("by-name", {.issuer = "root", .subject = "/CN=localhost", .extensions = "basicConstraints = CA:FALSE"});
    EXPECT_EQ(connect({.ca_file = ca}, by_name).error, 0);
}

TEST_F(WsTls, TheMaskAndTheCipherListsTakeEffect) {
    constexpr std::uint32_t kNoTls12 = 0x0800'0000;
    constexpr std::uint32_t kNoTls13 = 0x2000'0000;
    const std::string certificate = issue("server", {.issuer = "root"});

    // Cipher suites apply to TLS 1.3 and the cipher list to the versions before it. The second
    // connection therefore has to switch 1.3 off, or its list would have no effect.
    const WsPair modern = connect({.cipher_suites = "TLS_CHACHA20_POLY1305_SHA256", .ca_file = ca}, certificate);
    EXPECT_EQ(ws_socket_get_cipher_name(modern.client), "TLS_CHACHA20_POLY1305_SHA256");
    const WsPair older =
        connect({.option_mask = kNoTls13, .cipher_list = "ECDHE-RSA-AES128-GCM-SHA256", .ca_file = ca}, certificate);
    EXPECT_EQ(ws_socket_get_cipher_name(older.client), "ECDHE-RSA-AES128-GCM-SHA256");
    EXPECT_THAT(ws_socket_get_cipher_desc(older.client), Optional(HasSubstr("TLSv1.2")));

    // With both versions masked out no common one remains. An unusable cipher list, in contrast,
    // is an error of the options and gives EINVAL.
    EXPECT_EQ(connect({.option_mask = kNoTls12 | kNoTls13, .ca_file = ca}, certificate).error, EPROTO);
    EXPECT_EQ(connect({.cipher_list = "NO-SUCH-CIPHER", .ca_file = ca}, certificate).error, EINVAL);
}

}  // namespace
