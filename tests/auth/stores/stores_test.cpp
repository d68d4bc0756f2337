/*
 * Loads certificate, CRL and key files into the process-wide KivsKeyStore and KivsCertStore and
 * inspects what they then hold. The fixture creates a root CA, an intermediate and a host
 * certificate issued in a chain, and the tests join these into input files. The stores are
 * singletons and outlive a test, so each test loads what it needs before it looks.
 */
#include <gmock/gmock.h>

#include "auth/stores/cert_store.h"
#include "auth/stores/key_store.h"
#include "pki/pki_utility.h"
#include "runtime/io/exception.h"
#include "tests/support/pki.h"

namespace _kiv::security {
namespace {

using testing::ElementsAre;
using zelt::io::ZeltIOException;
using zelt::security::ZeltPKIUtility::get_subject_name;

class Stores : public testing::Test {
protected:
    // The store is asked for anew at each use, since a load may install another one.
    static const KivsKeyStore::Store* keys() { return KivsKeyStore::get_instance().get_key_store(); }
    static const auto* certificates() { return KivsCertStore::get_instance().get_cert_store(); }

    test::Pki pki_;
    // The order of these members matters: root must exist before it can issue middle, and middle
    // before it can issue host.
    const std::string root_ = pki_.make_ca("root");
    const std::string middle_ = pki_.make_ca("middle", {.issuer = "root"});
    const std::string host_ = pki_.make_certificate("host", {.issuer = "middle"});
    const std::string key_ = pki_.rsa_key();
    const std::string missing_ = pki_.folder() / "missing";
};

TEST_F(Stores, SortsACaFileIntoOneAnchorAndTheIntermediates) {
    // Of the six entries, the first root becomes the anchor and middle the one intermediate. The
    // key, the two end certificates and the second root are left out.
    const std::string ca_file =
        pki_.join("ca", {key_, host_, pki_.make_certificate("self"), middle_, root_, pki_.make_ca("second root")});
    KivsKeyStore::load_system_key_store(ca_file);
    KivsCertStore::load_system_cert_store(ca_file, "",
                                          pki_.join("crl", {pki_.make_crl("root"), key_, pki_.make_crl("middle")}), "");

    // The assertion also guards the index [0] below.
    ASSERT_THAT(keys()->list_aliases(), ElementsAre(testing::StartsWith("cert-")));
    EXPECT_EQ(get_subject_name(keys()->get_certificate(keys()->list_aliases()[0])), "CN=root");
    ASSERT_EQ(certificates()->get_certificates().size(), 1U);
    EXPECT_EQ(get_subject_name(certificates()->get_certificates()[0]), "CN=middle");
    EXPECT_EQ(certificates()->get_crls().size(), 2U);
}

TEST_F(Stores, OnlyAMissingCrlFileCountsAsEmpty) {
    // Missing files still give an installed, non-null store. Its address is kept to show at the
    // end that no failed load replaced it.
    KivsCertStore::load_system_cert_store(missing_, "", missing_, "");
    const auto* installed = certificates();
    ASSERT_NE(installed, nullptr);

    const std::string cut_crl = pki_.folder().write("cut.crl", test::read_file(pki_.make_crl("root")).substr(0, 100));
    // A truncated CRL, a folder and a link that points to itself all exist in some form but cannot
    // be read as a CRL file, so they are errors and not empty lists.
    for (const std::string& crl_file : {cut_crl, pki_.folder().path(), pki_.folder().make_link("loop", "loop")})
        EXPECT_THROW(KivsCertStore::load_system_cert_store(root_, "", crl_file, ""), ZeltIOException) << crl_file;
    const std::string cut_ca = pki_.folder().write("cut.ca", test::read_file(middle_).substr(0, 100));
    EXPECT_THROW(KivsCertStore::load_system_cert_store(cut_ca, "", missing_, ""), ZeltIOException);
    EXPECT_EQ(certificates(), installed);
}

TEST_F(Stores, ServerShowsItsChainUnlessItHasAPublicKeyFile) {
    const std::string chain_file = pki_.join("chain", {middle_, root_});
    // This puts the private key where the public key file is expected. It must be ignored, and the
    // server falls back to its certificate chain.
    test::shell("cp " + key_ + " " + key_ + ".pub");
    KivsKeyStore::load_server_key_store(key_, host_, chain_file, root_);
    EXPECT_TRUE(KivsKeyStore::is_server_key_available());
    EXPECT_FALSE(keys()->contains_alias("kiv.server.pub")) << "a private key must never be shown as the public one";
    std::vector<std::string> chain;
    for (std::size_t i = 0; i < keys()->get_certificate_chain_length("kiv.server"); ++i)
        chain.push_back(get_subject_name(keys()->get_certificate_chain_element("kiv.server", i)));
    EXPECT_THAT(chain, ElementsAre("CN=host", "CN=middle", "CN=root"));

    // Now the file holds the real public key, which takes the place of the certificate although
    // the arguments are the same as before.
    test::shell("ssh-keygen -y -f " + key_ + " > " + key_ + ".pub");
    KivsKeyStore::load_server_key_store(key_, host_, chain_file, root_);
    EXPECT_TRUE(KivsKeyStore::is_server_key_available());
    EXPECT_TRUE(keys()->has_key("kiv.server.pub"));
    EXPECT_FALSE(keys()->has_certificate("kiv.server"));
}

TEST_F(Stores, HalfAServerIdentityIsNone) {
    // A private key without its certificate is not stored at all.
    KivsKeyStore::load_server_key_store(key_, missing_, missing_, missing_);
    EXPECT_FALSE(keys()->contains_alias("kiv.server"));

    // The public key is found beside the name of the private key file even though that file itself
    // is missing, but it does not make a server key available.
    test::shell("ssh-keygen -y -f " + key_ + " > " + missing_ + ".pub");
    KivsKeyStore::load_server_key_store(missing_, host_, missing_, missing_);
    EXPECT_TRUE(keys()->has_key("kiv.server.pub"));
    EXPECT_FALSE(KivsKeyStore::is_server_key_available());

    // A missing chain file is tolerated above, but one that holds a CRL and no certificate is an
    // error.
    EXPECT_THROW(KivsKeyStore::load_server_key_store(key_, host_, pki_.make_crl("root"), root_), ZeltIOException);
    EXPECT_FALSE(KivsKeyStore::is_server_key_available());
}

}  // namespace
}  // namespace _kiv::security
