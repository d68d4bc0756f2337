/*
 * Runs the kdel client against a server started with chosen login, key, certificate and cipher
 * options, and compares the exit status and reason, the messages and the disk with what is
 * expected. The server's side of a case goes to start_server() and the client's through option(),
 * while most runs go through attempt(), which ties the exit status to the fate of one file. Within
 * a test, state carries over from run to run: the known_hosts and key files in `home`, and the
 * server last started. Several tests rely on that, so the order of their runs is part of what they
 * check.
 */
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstddef>
#include <string_view>

#include "tests/e2e/fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/listening_socket.h"

namespace test {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// The ending of a run whose login the server turned down, whether over a password, a key or a user
// certificate.
constexpr char kRefused[] = "EXIT 72 REASON 9008";
// The ending of a run that does not accept the server's host key or certificate. The tests that
// compare the status with 79 tell the causes apart by the message instead.
constexpr char kNotTrusted[] = "EXIT 79 REASON 900A";

// Counts matches that do not overlap, since the search goes on behind the whole match: "aa" is
// found twice in "aaaa". `part` must not be empty, or the search would stay where it is and not
// end.
std::size_t times(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class Login : public EndToEnd {
protected:
    /// Tries to remove a file, which must then be gone exactly if the run says so.
    Outcome attempt(const Words& options = {}, std::string_view typed = {}) {
        // Written anew for each run, because an earlier success has removed it.
        tree.write("a");
        const Outcome outcome = kdel(options + Words{at("a")}, typed);
        // This expectation does not stop the test, so the caller still gets the outcome and can
        // check the reason as well. A run that claims success with the file left, or failure with
        // the file gone, fails here.
        EXPECT_EQ(tree.has("a"), outcome.status != 0);
        return outcome;
    }

    static std::string option(const std::string& line) { return "--config-option=" + line; }
    // Tests that want the question to be asked leave this out and hand the answer to attempt() as
    // `typed`.
    const std::string password = std::string("--password=") + kPassword;
};

class PasswordLogin : public Login, public testing::WithParamInterface<std::string> {};

// The value is used twice: as the server's --auth option, and as the suffix of the test's name. A
// new value must therefore be unique and made of letters, digits and underscores, as GoogleTest
// demands of names.
INSTANTIATE_TEST_SUITE_P(Kind, PasswordLogin, testing::Values("plain", "hashed", "encrypted", "digest"),
                         [](const auto& kind) { return kind.param; });

TEST_P(PasswordLogin, AdmitsOnlyTheUserWithThePassword) {
    start_server({"--auth=" + GetParam()});
    // The right password goes first, which shows that the refusals after it are not those of a
    // server that admits nobody.
    EXPECT_TRUE(succeeded(attempt({password})));
    EXPECT_TRUE(ended(attempt({"--password=wrong"}), kRefused));
    // A bare newline answers the question with an empty password.
    EXPECT_TRUE(ended(attempt({}, "\n"), kRefused));
    // With every method off, the client's answer is empty.
    EXPECT_TRUE(ended(attempt({password, option("LocalPasswordAuthentication no")}), kRefused));

    const Outcome typed = attempt({}, std::string(kPassword) + "\n");
    EXPECT_TRUE(succeeded(typed));
    // The question has to appear in the output, but what was typed must not be echoed there.
    EXPECT_THAT(typed.out, AllOf(HasSubstr("alice@127.0.0.1's password:"), Not(HasSubstr(kPassword))));

    // The password is still right and the client still logs in as alice, so the refusal can come
    // from the user name alone.
    start_server({"--auth=" + GetParam(), "--user=bob"});
    EXPECT_TRUE(ended(attempt({password}), kRefused));
}

TEST_F(Login, ARefusedLoginIsInTheStatisticsWithWhatItSentAndWithoutThePassword) {
    start_server({"--auth=plain"});
    // The loop at the end looks for this text in whole files, so it must not be a word that an
    // ordinary message could hold.
    const std::string wrong = "Wr0ngSecret";
    EXPECT_TRUE(ended(attempt({"--password=" + wrong, option("TransportStatLog yes")}), kRefused));

    EXPECT_THAT(lines_of(work.read(".kiv.statistics.application")).back(), HasSubstr(", 9008, 127.0.0.1, "));
    // The last sample counts the bytes of the key exchange and of the login.
    const Words samples = lines_of(work.read(".kiv.statistics.transport.tcp"));
    // This has to be an ASSERT, as back() on an empty list is undefined.
    ASSERT_THAT(samples, testing::SizeIs(testing::Ge(4)));
    // MatchesRegex compares the whole line, so this rejects a last sample whose second and third
    // fields are both 0.
    EXPECT_THAT(samples.back(), Not(testing::MatchesRegex("[^,]*, 0, 0, .*")));
    for (const std::string& file : work.list())
        EXPECT_THAT(work.read(file), Not(HasSubstr(wrong))) << file;
}

TEST_F(Login, AUserNameGoesAsItsBytesWhateverTheirEncoding) {
    // Typed in a Latin-1 locale, "jos\xE9" is the name of the account on the server, byte for byte.
    for (const std::string user : {"jos\xE9", "j\xC3\xB6rg"}) {
        // PrintToString escapes bytes that are not printable, which keeps the trace readable for
        // the Latin-1 name.
        SCOPED_TRACE(testing::PrintToString(user));
        start_server({"--user=" + user});
        tree.write("a");
        // attempt() takes its target from at(), so a run as another user spells out
        // user@host:port:path and checks the file itself.
        EXPECT_TRUE(succeeded(kdel({user + "@127.0.0.1:" + std::to_string(port()) + ":" + (tree / "a")})));
        EXPECT_FALSE(tree.has("a"));
    }
}

TEST_F(Login, AKeyMustBeAmongTheAuthorizedOnes) {
    // The damaged entry stands before the good one in the file, so a reader that gave up at the
    // first bad entry would refuse the right key too.
    const std::string damaged = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
    // With -y, ssh-keygen prints the public half of a private key, which is the line the server is
    // to accept.
    const std::string line = shell("ssh-keygen -y -f " + pki.rsa_key());
    start_server({"--auth=rsa", "--authorized-keys=" + home.write("authorized", damaged + line)});

    EXPECT_TRUE(succeeded(attempt()));
    EXPECT_TRUE(ended(attempt({option("PrivateKeyFile " + pki.rsa_key("stranger"))}), kRefused));
    // The server was started with rsa alone, so a correct password is no way in once the client
    // may not use its key.
    EXPECT_TRUE(ended(attempt({option("PubkeyAuthentication no"), password}), kRefused));
}

TEST_F(Login, AnEncryptedKeyAsksForItsPassPhrase) {
    start_server({"--auth=rsa"});
    // This replaces the key in the client's default place, hence the relative path and the working
    // directory. The -traditional switch matters: without it openssl would write encrypted PKCS
    // #8, a form the client reports as not read.
    shell("openssl pkey -in " + pki.rsa_key() + " -traditional -aes256 -passout pass:phrase -out .kiv/id_rsa",
          home.path());
    EXPECT_TRUE(succeeded(attempt({}, "phrase\n")));
    EXPECT_TRUE(ended(attempt({}, "wrong\n"), kRefused));
}

TEST_F(Login, AKeyThatIsNoRsaKeyIsNamedAndNoPassPhraseAsked) {
    start_server({"--auth=rsa"});
    // One key replaces the default file and the other lies beside it, so the loop covers both a
    // key found by default and one named by option.
    shell("openssl genpkey -algorithm ed25519 -out .kiv/id_rsa && ssh-keygen -q -t ecdsa -N '' -f ecdsa", home.path());
    for (const Words& options : {Words{}, Words{option("PrivateKeyFile " + (home / "ecdsa"))}}) {
        // The newline is there for a pass phrase question that must not come; the second half of
        // the check on the output makes sure of it.
        const Outcome outcome = attempt(options, "\n");
        EXPECT_TRUE(ended(outcome, kRefused));
        EXPECT_THAT(outcome.out, AllOf(HasSubstr("The key is not an RSA key, and only RSA keys are used."),
                                       Not(HasSubstr("Passphrase for the key"))));
    }
}

TEST_F(Login, AKeyFileThatCannotBeUsedIsNamedAndSkipped) {
    // Two methods are on, so that a run whose key file is skipped can still get in by password.
    start_server({"--auth=rsa,plain"});
    // Makes three files that exist but cannot serve: a key in encrypted PKCS #8, an elliptic curve
    // key, and a public half without its private one.
    shell("openssl pkcs8 -topk8 -in " + pki.rsa_key() +
              " -passout pass:phrase -out encrypted && openssl ecparam "
              "-genkey -name prime256v1 -noout -out ec && openssl pkey -in " +
              pki.rsa_key() + " -pubout -out public",
          home.path());
    const auto unusable = [&](const std::string& file) {
        return "No private key that can be used is found in " + (home / file) + ".";
    };
    // Each line whole, and a reason only where a key is there.
    const std::pair<std::string, std::string> cases[] = {
        {home / "missing", "The private key file " + (home / "missing") + " is not found, and is skipped.\n"},
        {home / "encrypted", unusable("encrypted") + " The key is in encrypted PKCS #8 form, which is not read.\n"},
        {home / "ec", unusable("ec") + " The key is not an RSA key, and only RSA keys are used.\n"},
        {home / "public", unusable("public") + "\n"},
    };
    for (const auto& [file, complaint] : cases) {
        const Outcome outcome = attempt({option("PrivateKeyFile " + file), password});
        // Success shows that the unusable file did not end the run and that the login went on to
        // the password.
        EXPECT_TRUE(succeeded(outcome));
        // Once, though the key is also looked for while the server works on the key exchange.
        EXPECT_EQ(times(outcome.out, complaint), 1u) << outcome.out;
    }
    // Most users have no key where one is looked for when they name none.
    std::remove((home / ".kiv/id_rsa").c_str());
    EXPECT_THAT(attempt({password}).out, Not(HasSubstr("skipped")));
}

TEST_F(Login, AKeyFileMayBeginWithTheHomeDirectoryInEitherForm) {
    start_server({"--auth=rsa"});
    // The default name is gone after this, so the login depends on the option. Both spellings have
    // to lead to .kiv/alice_rsa, which needs `%u` to come out as alice.
    shell("mv .kiv/id_rsa .kiv/alice_rsa", home.path());
    for (const char* file : {"~/.kiv/%u_rsa", "%d/.kiv/%u_rsa"})
        EXPECT_TRUE(succeeded(attempt({option(std::string("PrivateKeyFile ") + file)}))) << file;
}

TEST_F(Login, ACertificateMustNameTheUserExactly) {
    // One key serves all the certificates, so the cases differ in the certificate alone.
    const std::string key = pki.rsa_key("user");
    start_server({"--auth=rsa", "--user-ca=" + pki.make_ca("root")});
    pki.make_ca("other");
    // Beside the plain match, the cases say that an alternative name does no harm, that case
    // counts, that "*" is no wildcard for a user, and that the right name from another authority
    // is worth nothing.
    const struct {
        const char* subject;
        const char* issuer;
        bool admitted;
        /// A user's certificate may name the machine that it is kept on as well.
        const char* extensions = "";
    } cases[] = {{"/CN=alice", "root", true},
                 {"/CN=alice", "root", true, "subjectAltName = DNS:laptop.example"},
                 {"/CN=Alice", "root", false},
                 {"/CN=*", "root", false},
                 {"/CN=alice", "other", false}};
    // The counter is raised before use, so the certificates and key files are called user1 to
    // user5 and no case picks up the files of the one before.
    for (int number = 0; const auto& [subject, issuer, admitted, extensions] : cases) {
        const std::string name = "user" + std::to_string(++number);
        pki.make_certificate(name, {.issuer = issuer, .subject = subject, .key = key, .extensions = extensions});
        const Outcome outcome = attempt({option("PrivateKeyFile " + pki.join(name + ".key", {key}))});
        EXPECT_TRUE(admitted ? succeeded(outcome) : ended(outcome, kRefused)) << subject << " from " << issuer;
    }
}

TEST_F(Login, AnInterruptAtThePasswordQuestionRemovesNothing) {
    start_server({"--auth=encrypted"});
    tree.write("a");
    const auto client = start_kdel({at("a")});
    // The signal must not go out before the question stands, or it could hit a client that is
    // still starting and end it in another way.
    ASSERT_TRUE(client->await_output("alice@127.0.0.1's password:"));
    client->signal(SIGINT);
    EXPECT_TRUE(ended(client->wait(), "EXIT 99 REASON 9FFD"));
    EXPECT_TRUE(tree.has("a"));
}

TEST_F(Login, AHostKeyIsLearntOnlyAsTheUserAllows) {
    const Words strict{option("StrictHostKeyChecking yes")};
    const Words ask{option("StrictHostKeyChecking ask")};
    // The three runs up to the check for known_hosts need a home that knows no host yet. Neither
    // the strict run nor the answer "no" may leave a file behind.
    EXPECT_TRUE(ended(attempt(strict), kNotTrusted));
    EXPECT_TRUE(ended(attempt(ask, "no\n"), kNotTrusted));
    EXPECT_FALSE(home.has(".kiv/known_hosts"));

    EXPECT_TRUE(succeeded(attempt(ask, "yes\n")));
    const std::string learnt = home.read(".kiv/known_hosts");
    EXPECT_THAT(learnt, StartsWith("127.0.0.1 kiv-rsa MIIBCgKCAQEA"));
    // The same strict option that was refused at first now passes, because the answer "yes" has
    // put the key on record.
    EXPECT_TRUE(succeeded(attempt(strict)));

    // The address stays and the key changes, so the learnt line no longer fits. A strict run must
    // refuse without touching the file, whereas "no" accepts the new key and alters the file.
    start_server({"--host-key=" + with_public_half(pki.rsa_key("impostor"))});
    EXPECT_TRUE(ended(attempt(strict), kNotTrusted));
    EXPECT_EQ(home.read(".kiv/known_hosts"), learnt);
    EXPECT_TRUE(succeeded(attempt({option("StrictHostKeyChecking no")})));
    EXPECT_NE(home.read(".kiv/known_hosts"), learnt);
}

TEST_F(Login, AKeyLearntForAnIPv6AddressIsKeptUnderTheAddressWithoutBrackets) {
    start_server({"--listen=::1"});
    const std::string port_text = std::to_string(port());
    tree.write("a");
    // The brackets keep the colons of the address apart from those that separate host, port and
    // path.
    const Outcome asked = kdel({option("StrictHostKeyChecking ask"), "alice@[::1]:" + port_text + ":a"}, "yes\n");
    EXPECT_TRUE(succeeded(asked));
    EXPECT_THAT(asked.out, HasSubstr("A secure connection for host ::1 can't be established."));
    EXPECT_THAT(home.read(".kiv/known_hosts"), StartsWith("::1 kiv-rsa MIIBCgKCAQEA"));

    tree.write("a");
    // Strict checking asks nothing, so this run succeeds only if `--host=[::1]` is looked up under
    // the bare `::1` that the first run stored.
    EXPECT_TRUE(succeeded(kdel(
        {option("StrictHostKeyChecking yes"), "--host=[::1]", "--port=" + port_text, "--user=alice", tree / "a"})));
}

// A signal ends a run that waits for the user to trust the host as its class says; a hang-up and a kill leave no
// EXIT line. Nothing is removed, and no key is learnt.
TEST_F(Login, ASignalAtTheHostKeyQuestionEndsTheRunByItsClass) {
    // A null ending stands for a signal that kills the client outright, without a closing line.
    const std::pair<int, const char*> cases[] = {{SIGINT, "EXIT 99 REASON 9FFD"},
                                                 {SIGTERM, "EXIT 99 REASON 9FFD"},
                                                 {SIGUSR1, "EXIT 99 REASON 9FFD"},
                                                 {SIGUSR2, "EXIT 90 REASON BFF9"},
                                                 {SIGHUP, nullptr},
                                                 {SIGKILL, nullptr}};
    for (const auto& [number, last_line] : cases) {
        SCOPED_TRACE(number);
        tree.write("a");
        const auto client = start_kdel({option("StrictHostKeyChecking ask"), at("a")});
        ASSERT_TRUE(client->await_output("Are you sure you want to continue connecting [yes/no] ?"));
        client->signal(number);

        const Outcome outcome = client->wait();
        if (last_line) {
            EXPECT_TRUE(ended(outcome, last_line));
        } else {
            // A death by signal is reported as 128 plus its number: 129 for SIGHUP, 137 for
            // SIGKILL.
            EXPECT_EQ(outcome.status, 128 + number);
            EXPECT_THAT(results(), testing::Not(testing::Contains(StartsWith("EXIT "))));
        }
        EXPECT_TRUE(tree.has("a"));
        // The exact list rules out a known_hosts file and also a half-written or temporary one
        // beside it.
        EXPECT_THAT(home.list(".kiv"), testing::ElementsAre("id_rsa", "kdel.conf"));
    }
}

TEST_F(Login, ARewrittenKnownHostsFileKeepsTheModeItWasGiven) {
    // Made anew, the file would be 0644.
    umask(022);
    // Both modes differ from 0644, one by being closed to others and one by being read-only even
    // for the owner, so a file that was simply made anew would show.
    for (const mode_t mode : {0600, 0444}) {
        const std::string file = home.write(".kiv/known_hosts", "elsewhere kiv-rsa AAAA\n");
        chmod(file.c_str(), mode);
        EXPECT_TRUE(succeeded(attempt()));
        EXPECT_THAT(home.read(".kiv/known_hosts"), StartsWith("elsewhere kiv-rsa AAAA\n127.0.0.1 kiv-rsa "));
        struct stat status {};
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, mode) << std::oct << mode;
    }
}

TEST_F(Login, AServerCertificateMustComeFromATrustedAuthority) {
    const std::string trusted = option("CACertificateFile " + pki.make_ca("root"));
    const std::string alt_names = "subjectAltName = IP:127.0.0.1";
    const std::string certificate = pki.make_certificate("127.0.0.1", {.issuer = "root", .extensions = alt_names});
    start_server({"--host-key=" + home.write("host.key", read_file(pki.rsa_key())), "--certificate=" + certificate});

    EXPECT_TRUE(succeeded(attempt({trusted})));
    // A host vouched for by an authority needs no learnt key, so none may be written.
    EXPECT_FALSE(home.has(".kiv/known_hosts"));
    const Outcome unknown = attempt();
    EXPECT_EQ(unknown.status, 79);
    EXPECT_THAT(unknown.out, HasSubstr("Validation of certificate path was failed (11). Unable to get local issuer "
                                       "certificate."));
    // The certificate has to be revoked before the list is made, or the list would not contain it.
    pki.revoke("127.0.0.1");
    const std::string revocations = option("CARevocationFile " + pki.make_crl("root"));
    const Outcome revoked = attempt({trusted, revocations});
    EXPECT_EQ(revoked.status, 79);
    EXPECT_THAT(revoked.out, HasSubstr("Validation of certificate path was failed (4). A CRL lists a certificate of "
                                       "the path as revoked."));
    // The switch for OCSP is the one for the lists, too.
    EXPECT_TRUE(succeeded(attempt({trusted, revocations, option("OCSPRevocationEnabled no")})));

    // A responder that cannot be reached vouches for nothing.
    const ListeningSocket closed;
    // Stopping the listener after it was given a port leaves an address on which it no longer
    // answers.
    closed.stop();
    const std::string nobody = "http://127.0.0.1:" + std::to_string(closed.port);
    const std::string unvouched =
        pki.make_certificate("unvouched", {.issuer = "root", .ocsp_url = nobody, .extensions = alt_names});
    start_server({"--host-key=" + home.write("host.key", read_file(pki.rsa_key())), "--certificate=" + unvouched});
    const Outcome undetermined = attempt({trusted});
    EXPECT_EQ(undetermined.status, 79);
    EXPECT_THAT(undetermined.out, HasSubstr("Validation of certificate path was failed (5). No OCSP responder vouches "
                                            "for a certificate of the path."));
}

TEST_F(Login, AServerCertificateMustNameTheHostInItsAltNamesIfItHasAny) {
    const std::string trusted = option("CACertificateFile " + pki.make_ca("root"));
    const std::string host_key = "--host-key=" + home.write("host.key", read_file(pki.rsa_key()));
    // Two rules are covered. If there are alternative names, they decide and a fitting common name
    // does not help, as with "/CN=localhost" beside "DNS:nothere.example". If there are none, the
    // common name must equal the host, and neither "*" nor "*host" stands for localhost.
    const struct {
        std::string subject;
        std::string alt_names;
        std::string host;
        bool trusted;
    } cases[] = {
        {"/CN=server", "IP:127.0.0.1", "127.0.0.1", true},
        {"/CN=localhost", "DNS:nothere.example", "localhost", false},
        {"/CN=127.0.0.1", "DNS:localhost", "127.0.0.1", false},
        {"/CN=*", "", "localhost", false},
        {"/CN=*host", "", "localhost", false},
        {"/CN=localhost", "", "localhost", true},
    };
    for (const auto& [subject, alt_names, host, trusts] : cases) {
        SCOPED_TRACE(subject + " " + alt_names + " for " + host);
        const std::string extensions = alt_names.empty() ? "" : "subjectAltName = " + alt_names;
        const CertificateOptions certificate{.issuer = "root", .subject = subject, .extensions = extensions};
        start_server({host_key, "--certificate=" + pki.make_certificate("server", certificate)});
        // The port is read after start_server(), since every case starts a server of its own.
        const std::string target = "alice@" + host + ":" + std::to_string(port()) + ":" + (tree / "a");
        tree.write("a");
        EXPECT_TRUE(trusts ? succeeded(kdel({trusted, target})) : ended(kdel({trusted, target}), kNotTrusted));
        EXPECT_EQ(tree.has("a"), !trusts);
        if (!trusts) {
            // The refused run left the file in place, so the same target can be used again, now
            // with the check of the name switched off.
            EXPECT_TRUE(succeeded(kdel({trusted, option("IgnoreCertificateCNInvalid yes"), target})));
        }
    }
}

TEST_F(Login, EachCipherFamilyCarriesARemove) {
    const Words ciphers{"AES256/GCM", "AES128/CBC", "AES192/CBC/VMAC64", "AES256/CTR/HMAC", "AES128/CTR/VMAC", "PLAIN"};
    std::string list;
    for (const std::string& cipher : ciphers)
        list += cipher + ",";
    start_server({"--ciphers=" + list});

    for (const std::string& cipher : ciphers)
        EXPECT_TRUE(succeeded(attempt({option("AcceptableCryptMethod " + cipher)}))) << cipher;
    // This method is not on the server's list, so the two sides share none. The status equals that
    // of an untrusted host, and only the reason tells them apart.
    EXPECT_TRUE(ended(attempt({option("AcceptableCryptMethod AES192/GCM")}), "EXIT 79 REASON 9009"));
}

TEST_F(Login, ASilentClientIsDropped) {
    start_server({"--timeout=1"});
    const zelt::Descriptor connection(socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address{AF_INET, htons(port()), {htonl(INADDR_LOOPBACK)}, {}};
    ASSERT_EQ(connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Nothing is sent on this connection. Until the server closes it, recv gives -1 when no data
    // waits, or a positive count while it drains the greeting; 0 means an orderly close by the
    // server.
    EXPECT_TRUE(eventually([&] {
        char greeting[4096];
        return recv(connection.get(), greeting, sizeof greeting, MSG_DONTWAIT) == 0;
    }));
}

}  // namespace
}  // namespace test
