/*
 * Checks how one line of a known hosts file is read and written, and how the file is changed as a
 * whole. An entry is parsed from text or created from a public key; save_with then puts it in
 * place of the host's earlier entries. The file tests compare the complete content afterwards,
 * also when saving fails or two processes save at once.
 */
#include "auth/known_hosts/known_hosts.h"

#include <gmock/gmock.h>

#include "runtime/io/exception.h"
#include "tests/auth/credentials.h"
#include "tests/support/thrown.h"

namespace _kiv::security {
namespace {

using testing::ElementsAre;
using zelt::io::ZeltFileNotFoundException;
using zelt::io::ZeltIOException;

TEST(KnownHost, IsExactlyThreeFieldsBetweenBlanks) {
    // Host and key type are compared without regard to case, the base64 text exactly.
    const auto entry = KivsKnownHost::parse("  Srv   KIV-RSA AbC ");
    EXPECT_TRUE(entry.equals(KivsKnownHost::parse("srv kiv-rsa AbC")));
    EXPECT_FALSE(entry.equals(KivsKnownHost::parse("srv kiv-rsa abc")));

    // "#" counts as a host name and starts no comment. A tab does not part fields: in the third
    // case "srv\tkiv-rsa" is the host and "AbC" the type.
    const std::pair<std::string, const char*> cases[] = {
        {"", "Host name was not found"},
        {"#", "Public key type was not found"},
        {"srv\tkiv-rsa AbC", "Public key type is not 'kiv-rsa'"},
        {"srv kiv-rsa ", "Public key in base64 was not found"},
        {"srv kiv-rsa AbC more", "Further field is found"},
    };
    for (const auto& malformed : cases) {
        const auto failure = test::thrown_by<ZeltIOException>([&] { KivsKnownHost::parse(malformed.first); });
        EXPECT_THAT(failure.get_message(), testing::StartsWith(malformed.second));
    }
}

TEST(KnownHost, WritesTheKeyAsOpensslWritesItsRsaPublicKey) {
    const auto& key = test::first_key();
    const auto entry = KivsKnownHost::create("srv", key.public_key);
    EXPECT_EQ(entry.get_line(), "srv kiv-rsa " + key.convert("-RSAPublicKey_out -outform DER | base64 -w0"));

    const zelt::ByteView encoded = key.public_key.get_encoded();
    // One byte short, the encoding is no longer complete, and creating an entry from it throws.
    const zelt::security::key::_factory::ZeltX509PublicKey cut(encoded.first(encoded.size() - 1), "RSA");
    EXPECT_THROW(KivsKnownHost::create("srv", cut), zelt::_rt::ZeltIllegalArgumentException);
}

TEST(KnownHostsFile, ReplacesOneHostAndKeepsTheOthersAsTheyWere) {
    const test::TempDir folder;
    const std::string long_line = "big kiv-rsa " + std::string(20'000, 'A');
    // Both spellings of srv must go, one of them in a last line without a newline. The long line
    // would show a reader with a fixed buffer.
    const auto path = folder.write("hosts", "SRV kiv-rsa old\n a  KIV-RSA x\r\n" + long_line + "\nsrv kiv-rsa older");
    KivsKnownHostsFile::save_with(path, KivsKnownHost::parse("srv kiv-rsa new"));
    EXPECT_EQ(folder.read("hosts"), " a  KIV-RSA x\n" + long_line + "\nsrv kiv-rsa new\n");
    // No temporary or lock file stays behind.
    EXPECT_THAT(folder.list(), ElementsAre("hosts"));
}

TEST(KnownHostsFile, IsLeftAloneUnlessItCanBeReadWholeOrIsMissing) {
    const test::TempDir folder;
    EXPECT_THROW(KivsKnownHostsFile::load(folder / "missing"), ZeltFileNotFoundException);

    const auto entry = KivsKnownHost::parse("srv kiv-rsa new");
    // An empty line is malformed, a directory cannot be read as a file, and the link points to
    // itself. Only a missing file could be started afresh.
    for (const auto& path : {folder.write("bad", "\n"), folder.make_dir("dir"), folder.make_link("loop", "loop")})
        EXPECT_THROW(KivsKnownHostsFile::save_with(path, entry), ZeltIOException) << path;
    // "bad" is a file, so nothing can lie below it.
    EXPECT_THROW(KivsKnownHostsFile::save_with(folder / "bad/below/hosts", entry), ZeltIOException);
    EXPECT_THAT(folder.list(), ElementsAre("bad", "dir/", "loop"));
    EXPECT_EQ(folder.read("bad"), "\n");
}

TEST(KnownHostsFile, StaysWholeWhileSeveralProcessesRewriteIt) {
    const test::TempDir folder;
    const auto path = folder.write("hosts", "old kiv-rsa key\n");
    // Each round reads the file and writes it anew. If one process read what the other had half
    // written, the old host would be lost or a line doubled.
    const auto rewrite = [&] {
        for (int i = 0; i < 20; ++i)
            KivsKnownHostsFile::save_with(path, KivsKnownHost::parse("new kiv-rsa key"));
        return 0;
    };
    test::Process one(rewrite), other(rewrite);
    EXPECT_EQ(one.wait().status, 0);
    EXPECT_EQ(other.wait().status, 0);
    EXPECT_EQ(folder.read("hosts"), "old kiv-rsa key\nnew kiv-rsa key\n");
}

}  // namespace
}  // namespace _kiv::security
