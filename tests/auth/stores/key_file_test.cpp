/*
 * Reads files that mix several kinds of credentials through KivsKeyFile, which works as a cursor:
 * keys are created from the current credential, and fetching or taking moves on. The tests fix the
 * order of the keys, what happens at entries that give no key, and that a failure to load does not
 * lose the credential.
 */
#include "auth/stores/key_file.h"

#include <gmock/gmock.h>

#include "crypto/key/key_store.h"
#include "runtime/io/exception.h"
#include "tests/support/pki.h"

namespace _kiv::security {
namespace {

using test::read_file;
using test::shell;
using zelt::SecretText;
using zelt::security::key::ZeltKeyStore;

TEST(KeyFile, YieldsEveryKeyOfAMixedFileInOrder) {
    test::Pki pki;
    const std::string public_der = shell("openssl pkey -pubout -outform DER -in " + pki.rsa_key());
    const std::string line = shell("ssh-keygen -y -f " + pki.rsa_key());
    // The comment line ends in a bare CR, and the private key added below has CR LF line ends, so
    // all three styles occur in one file.
    std::string text = "# a comment\r" + line + "\n" + line + read_file(pki.make_certificate("alice"));
    text += read_file(pki.make_crl("alice")) + shell("sed 's/$/\\r/' " + pki.rsa_key());
    KivsKeyFile file(pki.folder().write("keys", text), {});

    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(file.verify_next_key_loadable());
        const auto key = file.create_next_key();
        EXPECT_TRUE(ZeltKeyStore::is_public_key(*key));
        EXPECT_EQ(zelt::text_of(key->get_encoded()), public_der);
    }
    EXPECT_FALSE(file.verify_next_key_loadable());
    // Null does not mean the end of the file: after a successful fetch_next_pem the private key
    // still follows.
    EXPECT_EQ(file.create_next_key(), nullptr);
    ASSERT_TRUE(file.fetch_next_pem());
    EXPECT_TRUE(ZeltKeyStore::is_private_key(*file.create_next_key()));
    EXPECT_FALSE(file.fetch_next_pem());
    EXPECT_FALSE(KivsKeyFile(pki.folder() / "missing", {}).verify_next_key_loadable());
}

TEST(KeyFile, KeepsACredentialThatItCannotUseUntilItIsTaken) {
    test::Pki pki;
    const std::string locked = shell("openssl rsa -traditional -aes128 -passout pass:right -in " + pki.rsa_key());
    // The second credential breaks off without its END line.
    const std::string path = pki.folder().write("keys", locked + "-----BEGIN CERTIFICATE-----\nMIIB");
    EXPECT_NE(KivsKeyFile(path, SecretText("right")).create_next_key(), nullptr);

    KivsKeyFile file(path, SecretText("wrong"));
    EXPECT_THROW(file.verify_next_key_loadable(), zelt::_rt::ZeltIllegalArgumentException);
    EXPECT_THROW(file.create_next_key(), zelt::_rt::ZeltIllegalArgumentException);
    // Neither failed call above consumed the credential, so it can still be taken, unchanged. The
    // truncated one below behaves alike and reports itself as incomplete.
    EXPECT_EQ(file.take_next_pem().value().get_text(), locked);
    EXPECT_THROW(file.create_next_key(), zelt::io::ZeltIOException);
    EXPECT_FALSE(file.take_next_pem().value().is_complete());
    EXPECT_FALSE(file.take_next_pem());
}

}  // namespace
}  // namespace _kiv::security
