/*
 * Has a server prove to a client who it is: the signer signs a session public key with the
 * server's key, and the verifier checks that signature together with a certificate chain or the
 * known_hosts file. serve() loads the process-wide key store and makes the signer; receive() makes
 * a new verifier and hands it what the signer shows. Tests therefore change settings before
 * receive(), tamper with the message between receive() and verify(), and read the verified key
 * last. The known_hosts file carries over from one verification to the next within a test.
 */
#include <gmock/gmock.h>

#include "auth/handlers/server_cert_signer.h"
#include "auth/handlers/server_cert_verifier.h"
#include "auth/stores/cert_store.h"
#include "auth/stores/key_store.h"
#include "auth/tokens/rsa_token.h"
#include "tests/auth/credentials.h"
#include "tests/support/captured_log.h"
#include "tests/support/hex.h"

namespace _kiv::proto::security {
namespace {

using _kiv::security::KivsCertStore;
using _kiv::security::KivsKeyStore;
using interaction::KivpKnownHostsKeyConfirmationEvent;
using interaction::KivpKnownHostsKeyConfirmationEventResponse;
using testing::HasSubstr;
using zelt::_rt::ZeltIllegalStateException;
using enum StrictHostKeyChecking;

constexpr char kKnownHosts[] = ".kiv/known_hosts";

struct ScriptedUser : interaction::handler::KivpKnownHostsKeyConfirmationEventHandler {
    std::unique_ptr<KivpKnownHostsKeyConfirmationEventResponse> handle_event(
        const KivpKnownHostsKeyConfirmationEvent& event) override {
        asked.push_back(event);
        // Without an answer the response is null, which the verifier takes as a no.
        return answer ? KivpKnownHostsKeyConfirmationEventResponse::create(*answer) : nullptr;
    }

    std::optional<bool> answer;
    std::vector<KivpKnownHostsKeyConfirmationEvent> asked;
};

/// A signer and a verifier, with the test standing in for the two sessions.
class ServerProof : public testing::Test {
protected:
    // Writes no certificate. Where the folder holds none either, the signer has only its public
    // key to show, and receive() passes that on as the host key.
    void serve_host_key() {
        folder.write("server.pub", test::first_key().public_pem);
        serve();
    }

    /// "srv", below an intermediate CA, below a root.
    void serve_certificate() {
        folder.write("ca.key", test::second_key().pem);
        // One CA key signs the root and the middle certificate alike, and the server's certificate
        // carries the fixture's own key. CA:FALSE is spelled out because req -x509 with its usual
        // configuration makes a CA certificate; set -e ends the script at the first command that
        // fails.
        test::shell(R"(set -e
            openssl req -x509 -subj /CN=root -key ca.key -out root.crt
            openssl req -x509 -subj /CN=middle -key ca.key -CA root.crt -CAkey ca.key -out middle.crt
            openssl req -x509 -subj /CN=srv -key server -CA middle.crt -CAkey ca.key -out server.crt \
                -addext basicConstraints=CA:FALSE)",
                    folder.path());
        // Clears what an earlier load left, since the store outlives the fixture.
        KivsCertStore::load_system_cert_store({}, {}, {}, {});
        serve();
    }

    void serve() {
        KivsKeyStore::load_server_key_store(key_path, folder / "server.crt", folder / "middle.crt",
                                            folder / "root.crt");
        signer = KivpServerSessionServerCertHandler::create(true, {});
    }

    KivpSessionServerCertHandler& receive() {
        verifier = KivpSessionServerCertHandler::create(settings, user);
        if (signer->has_server_certificate())
            verifier->set_server_certificate(signer->get_server_certificate());
        else
            verifier->set_host_key(signer->get_server_public_key());
        verifier->set_session_public_key(signer->get_session_public_key());
        verifier->set_signature(signer->get_signature());
        for (std::size_t i = 0; i < signer->get_chain_length(); ++i)
            verifier->add_chain_certificate(signer->get_chain_certificate(i));
        return *verifier;
    }

    // The key is the base64 of its PKCS#1 form (-RSAPublicKey_out), not of the form that the
    // fingerprint is taken over (-pubout), and -w0 keeps it on one line.
    static std::string entry() {
        return "srv kiv-rsa " + test::first_key().convert("-RSAPublicKey_out -outform DER | base64 -w0") + "\n";
    }

    test::TempDir folder;
    test::CapturedLog log;
    std::string key_path = folder.write("server", test::first_key().pem);
    ScriptedUser user;
    ServerVerification settings{.host_name = "srv", .host_key_checking = kNo, .home_directory = folder.path()};
    std::unique_ptr<KivpServerSessionServerCertHandler> signer;
    std::unique_ptr<KivpSessionServerCertHandler> verifier;
};

TEST_F(ServerProof, SignsAKeyPairMadeAheadForTheSessionUnlessItsSignatureWasMadeAheadToo) {
    serve_host_key();
    const auto pair = zelt::security::key::ZeltKeyPairGenerator(zelt::security::key::kRsaAlgorithm)
                          .initialize(KivpServerSessionServerCertHandler::kSessionKeyBits)
                          .generate_key_pair();
    signer = KivpServerSessionServerCertHandler::create(true, {}, {pair->clone(), {}});
    EXPECT_EQ(test::to_hex(signer->get_session_public_key()), test::to_hex(pair->get_public().get_encoded()));
    EXPECT_EQ(test::to_hex(signer->get_private_key().get_encoded()), test::to_hex(pair->get_private().get_encoded()));
    EXPECT_TRUE(receive().verify());

    const zelt::Bytes ahead = KivpServerSessionServerCertHandler::sign_session_key(pair->get_public().get_encoded());
    signer = KivpServerSessionServerCertHandler::create(true, {}, {pair->clone(), ahead});
    EXPECT_EQ(test::to_hex(signer->get_signature()), test::to_hex(ahead));
    EXPECT_TRUE(receive().verify());
    // What was made ahead is shown as it is, so the client is the one to check it.
    signer = KivpServerSessionServerCertHandler::create(true, {}, {pair->clone(), zelt::Bytes(ahead.size(), 7)});
    EXPECT_FALSE(receive().verify());
}

TEST_F(ServerProof, RecordsANewHostAndYieldsTheSessionKey) {
    serve_host_key();
    EXPECT_THROW(receive().get_verified_key(), ZeltIllegalStateException);
    ASSERT_TRUE(verifier->verify());
    // A repeated check succeeds again and records the host only once, as the comparison with a
    // single entry shows.
    EXPECT_TRUE(verifier->verify());
    EXPECT_EQ(folder.read(kKnownHosts), entry());
    EXPECT_EQ(test::to_hex(verifier->get_verified_key().get_encoded()), test::to_hex(signer->get_session_public_key()));
    EXPECT_NE(test::to_hex(KivpServerSessionServerCertHandler(true, {}).get_session_public_key()),
              test::to_hex(signer->get_session_public_key()));

    interaction::KivpSessionEvent event;
    verifier->report_host_key(event);
    EXPECT_EQ(event.get_host_key_description(), "RSA 2048");
    EXPECT_EQ(event.get_host_key_fingerprint(),
              "SHA256:" + test::first_key().convert("-pubout -outform DER | openssl sha256 -binary | base64 -w0"));
}

TEST_F(ServerProof, TreatsAHostKeyAsTheModeAndTheUserSay) {
    serve_host_key();
    const std::string other = "other kiv-rsa A\n";
    // Spelled "SRV" in the file, so the match has to ignore case.
    const std::string same = other + "SRV" + entry().substr(3);
    // A stale line for srv stands ahead of the right one, and that counts as a changed key
    // although the right one follows.
    const std::string changed = "srv kiv-rsa B\n" + other + entry();
    struct Case {
        StrictHostKeyChecking mode;
        std::string file;
        std::optional<bool> answer;
        bool trusted;
    };
    // With kYes only a key on file passes, with kNo an unknown or changed one does too, and with
    // kAsk the user's answer decides. In the last case the file holds a line that is no entry, and
    // the host is refused although the mode is kNo and the right key follows.
    const Case cases[] = {
        {kYes, same, {}, true},        {kYes, other, {}, false},    {kYes, changed, {}, false},
        {kNo, other, {}, true},        {kNo, changed, {}, true},    {kAsk, same, {}, true},
        {kAsk, other, true, true},     {kAsk, other, false, false}, {kAsk, changed, true, true},
        {kAsk, changed, false, false}, {kAsk, changed, {}, false},  {kNo, "# comment\n" + entry(), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        folder.write(kKnownHosts, c.file);
        settings.host_key_checking = c.mode;
        user.answer = c.answer;
        user.asked.clear();

        EXPECT_EQ(receive().verify(), c.trusted);
        EXPECT_EQ(verifier->has_verified_key(), c.trusted);
        // A key that is newly trusted ends up last: for changed, the stale line is gone, the other
        // host's line is kept and one line for srv remains. A refusal, or an entry that already
        // fits, leaves the file as it was.
        EXPECT_EQ(folder.read(kKnownHosts), c.trusted && c.file != same ? other + entry() : c.file);
        ASSERT_EQ(user.asked.size(), c.mode == kAsk && c.file != same ? 1u : 0u);
        for (const auto& question : user.asked) {
            EXPECT_EQ(question.is_key_changed(), c.file == changed);
            EXPECT_EQ(question.is_host_unknown(), c.file == other);
            // The 32 bytes of a SHA-256 digest make 44 characters of base64; the "SHA256:" prefix
            // is not part of the question.
            EXPECT_EQ(question.get_fingerprint().size(), 44u);
        }
    }
}

TEST_F(ServerProof, RejectsAHostKeyThatItCannotLookUpOrDecode) {
    serve_host_key();
    // A file that cannot be opened is not treated like a missing one: even with kNo the key is
    // refused.
    folder.make_link(kKnownHosts, "known_hosts");
    EXPECT_FALSE(receive().verify());
    EXPECT_THAT(log.text(), HasSubstr("An I/O error occurred in processing a known_hosts file. Opening a file"));

    settings.home_directory = "";
    EXPECT_FALSE(receive().verify());

    settings.home_directory = folder / "elsewhere";
    // These bytes do not decode as a public key, and the refusal comes without creating the
    // missing home directory.
    receive().set_host_key(zelt::Bytes(300, 0x30));
    EXPECT_FALSE(verifier->verify());
    EXPECT_FALSE(folder.has("elsewhere"));
}

TEST_F(ServerProof, RejectsASessionKeyThatTheServerDidNotSign) {
    for (const bool certificate : {true, false}) {
        certificate ? serve_certificate() : serve_host_key();
        receive().set_session_public_key(test::second_key().public_key.get_encoded());
        EXPECT_FALSE(verifier->verify());
        EXPECT_FALSE(verifier->has_verified_key());
        // A refusal is final and a further call throws, whereas an accepted verification can be
        // repeated.
        EXPECT_THROW((void)verifier->verify(), ZeltIllegalStateException);
    }
}

TEST_F(ServerProof, TrustsACertificateChainForItsOwnNameOnly) {
    serve_certificate();
    ASSERT_EQ(signer->get_chain_length(), 1u);
    EXPECT_TRUE(receive().verify());

    settings.host_name = "other";
    // This host key would pass with kNo, but a certificate with the wrong name does not fall back
    // to it, and no known_hosts file comes into being.
    receive().set_host_key(test::first_key().public_key.get_encoded());
    EXPECT_FALSE(verifier->verify());
    settings.certificate.ignore_common_name = true;
    EXPECT_TRUE(receive().verify());
    EXPECT_FALSE(folder.has(kKnownHosts));
}

TEST_F(ServerProof, AUsersCertificateNeedsItsNameItsIssuersAndItsKey) {
    serve_certificate();
    // The certificate is the same in each call; the key that signs the response and the expected
    // name vary.
    const auto admits = [&](const test::RsaKey& key, const char* name) {
        auth::token::KivsaRSAToken token;
        token.set_private_key_pem(key.pem, auth::token::SignatureAlgorithm::kSha1WithRsa);
        token.set_encoded_certificate(signer->get_server_certificate());
        token.make_response({});
        token.set_validation(name, false);
        return token.validate_response();
    };
    EXPECT_FALSE(admits(test::first_key(), "srv"));
    // The middle certificate is enough as a trust anchor, without the root above it.
    KivsCertStore::load_system_cert_store(folder / "middle.crt", {}, {}, {});
    EXPECT_TRUE(admits(test::first_key(), "srv"));
    EXPECT_FALSE(admits(test::first_key(), "bob"));
    EXPECT_FALSE(admits(test::second_key(), "srv"));
}

TEST_F(ServerProof, ASignerThatIsOffOrHasNoKeyHoldsNothing) {
    serve_host_key();
    const KivpServerSessionServerCertHandler off(false, {});
    EXPECT_FALSE(off.has_server_public_key());
    EXPECT_THROW(off.get_private_key(), ZeltIllegalStateException);

    // This load replaces the store that serve() filled, so a signer that is switched on still
    // finds no key.
    KivsKeyStore::load_system_key_store({});
    const KivpServerSessionServerCertHandler keyless(true, {});
    EXPECT_FALSE(keyless.has_private_key() || keyless.has_server_public_key() || keyless.has_server_certificate());
}

TEST(QuestionHandler, AnswersOnlyItsOwnKindOfEvent) {
    ScriptedUser user;
    // An event of another kind is rejected before it reaches handle_event, so only the two later
    // ones are counted.
    EXPECT_THROW(user.handle(interaction::KivpUsernameInputEvent()), zelt::_rt::ZeltIllegalArgumentException);
    EXPECT_FALSE(user.handle(KivpKnownHostsKeyConfirmationEvent()));
    user.answer = true;
    EXPECT_TRUE(user.handle(KivpKnownHostsKeyConfirmationEvent()));
    EXPECT_EQ(user.asked.size(), 2u);
}

}  // namespace
}  // namespace _kiv::proto::security
