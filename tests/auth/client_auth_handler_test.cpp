/*
 * Feeds challenges written in hex to the client's side of a login and reads its response back as
 * tokens. The helper `answer` makes a new handler, gives it the challenges, lets it respond from
 * the key files and the scripted user, and returns the kinds of the answers in order. The tests
 * then look at the answers, at the prompts and at the log. The switches in the properties decide
 * which methods may answer, and whether a usable key makes the password needless.
 */
#include "auth/handlers/client_auth_handler.h"

#include <gmock/gmock.h>

#include "auth/key_exchange/protected_key_manager.h"
#include "auth/tokens/rsa_token.h"
#include "protocol/base/exception.h"
#include "runtime/core/system.h"
#include "tests/auth/credentials.h"
#include "tests/support/captured_log.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace _kiv::proto::security {
namespace {

using auth::token::KivsaAuthToken;
using auth::token::KivsaRSAToken;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Challenges in hex, each with a blank at its end so that they can be joined with + into one
// message.
const std::string kPlain = "01 01 00 80 ";
const std::string kHashedForPam = "02 02 00 80 01 00 00 00 ";
const std::string kRsa = "04 03 00 80 ";

class ClientAuth : public testing::Test {
protected:
    /// The kinds of the answers, which are kept in `answers`.
    std::vector<std::string_view> answer(const std::string& challenges) {
        // The handler is new at each call but the properties stay, so a pass phrase left in them
        // is there for the next call.
        handler = KivpSessionClientAuthHandler::create(keys, properties);
        handler->take_challenges(test::from_hex(challenges));
        handler->make_resp(folder / "keys", folder / "id_rsa", properties.user);

        answers.clear();
        std::vector<std::string_view> kinds;
        // The tokens lie one behind the other without a count, so each parse tells how many bytes
        // it used and the next starts there.
        for (zelt::ByteView rest = handler->get_response(); !rest.empty();) {
            auto [token, consumed] = KivsaAuthToken::parse_token(rest);
            // The token moves into `answers` first, and the kind is asked of the stored one, so
            // that the token outlives this loop for the tests.
            kinds.push_back(answers.add(std::move(token))->get_kind_name());
            rest = rest.subspan(consumed);
        }
        return kinds;
    }

    // Encrypted with "secret", which is also what the scripted user types unless a test changes
    // it.
    void write_encrypted_key() {
        folder.write("id_rsa", test::first_key().convert("-traditional -aes128 -passout pass:secret"));
    }

    test::TempDir folder;
    test::CapturedLog log;
    test::ScriptedProperties properties;
    KivpProtectedKeyManager keys;
    // Declared after the keys and properties that it was made with, and therefore destroyed before
    // them.
    std::unique_ptr<KivpSessionClientAuthHandler> handler;
    auth::token::TokenList answers;
};

TEST_F(ClientAuth, AsksOnceAndAnswersEveryPasswordChallenge) {
    // The ENCRYPTED answer needs a master key, and the check below opens it with the same manager.
    keys.generate_master_key(test::first_key().public_key);
    // Five challenges get four answers: the folder holds no key, so the first one is passed over
    // and the password serves the rest.
    EXPECT_THAT(answer(kRsa + kPlain + kHashedForPam + "03 04 00 80 01 01 00 00  05 01 00 80 01 00 00 01 aa"),
                ElementsAre("PLAIN", "HASHED", "ENCRYPTED", "KIND_DIGEST"));
    ASSERT_EQ(properties.prompts.size(), 1u);
    EXPECT_FALSE(properties.prompts[0].omit_host_and_user);

    // Casting to a reference throws if the answer is of another kind. The resolver is set before
    // validation, which needs the keys to open the password.
    auto& encrypted = dynamic_cast<auth::token::KivsaEncryptedToken&>(*answers[2]);
    encrypted.set_key_resolver(keys);
    EXPECT_TRUE(encrypted.validate_response());
    EXPECT_EQ(encrypted.get_password().view(), "secret");
}

TEST_F(ClientAuth, PassesOverMethodsThatAreOffOrUnknown) {
    properties.switches.pam_auth = false;
    EXPECT_THAT(answer(kHashedForPam + "01 00 00 80  01 05 00 80"), IsEmpty());
    // With nothing left to answer, the user is not troubled for a password.
    EXPECT_THAT(properties.prompts, IsEmpty());
    EXPECT_THAT(log.text(), HasSubstr("PAM authentication was skipped subject to client configuration."));
}

TEST_F(ClientAuth, GivesNoSecretUnderTheNameOfAnotherMethod) {
    // A usable key lies ready, so an empty answer is not for want of one. Each challenge is tried
    // with and without priority for keys.
    folder.write("id_rsa", test::first_key().pem);
    for (const bool prior : {true, false}) {
        properties.switches = {.pubkey_auth = true, .pubkey_auth_prior = prior};
        EXPECT_THAT(answer("01 03 00 80  02 03 00 80 01 00 00 00"), IsEmpty());
        properties.switches = {.local_password_auth = true, .pubkey_auth_prior = prior};
        EXPECT_THAT(answer("04 01 00 80"), IsEmpty());
    }
}

TEST_F(ClientAuth, PrefersAKeyAndAsksNothingForAPlainOne) {
    // The public key in front is passed over and the first private key is taken; the second one
    // after it gives no further answer while keys have priority.
    folder.write("id_rsa", test::second_key().public_pem + test::first_key().pem + test::second_key().pem);
    ASSERT_THAT(answer(kPlain + kRsa), ElementsAre("RSA"));
    EXPECT_TRUE(answers[0]->validate_response(&test::first_key().public_key));
    EXPECT_THAT(properties.prompts, IsEmpty());
    EXPECT_THAT(log.text(), HasSubstr("Authenticating with key of id_rsa for public key at alice@srv"));
}

// Calls the handler step by step, since `answer` would make a new one and lose what was signed
// ahead. The key file changes between signing and answering, and the signature has to fit the new
// key.
TEST_F(ClientAuth, AnswersWithTheKeyThatIsThereWhenAskedWhateverWasSignedAhead) {
    folder.write("id_rsa", test::first_key().pem);
    handler = KivpSessionClientAuthHandler::create(keys, properties);
    handler->sign_ahead(folder / "keys", folder / "id_rsa", properties.user);
    folder.write("id_rsa", test::second_key().pem);
    handler->take_challenges(test::from_hex(kRsa));
    handler->make_resp(folder / "keys", folder / "id_rsa", properties.user);

    auto [token, consumed] = KivsaAuthToken::parse_token(handler->get_response());
    EXPECT_TRUE(token->validate_response(&test::second_key().public_key));
    EXPECT_THAT(properties.prompts, IsEmpty());
}

TEST_F(ClientAuth, AsksForThePassPhraseOfAnEncryptedKey) {
    write_encrypted_key();
    // Without a host the prompt says "at remote site" in place of "at alice@srv".
    properties.host.clear();
    ASSERT_THAT(answer(kRsa + kPlain), ElementsAre("RSA"));
    ASSERT_EQ(properties.prompts.size(), 1u);
    EXPECT_EQ(properties.prompts[0].prompt, "Passphrase for the key");
    EXPECT_EQ(properties.prompts[0].target, "Authenticating with key of id_rsa for public key at remote site");
    EXPECT_TRUE(properties.prompts[0].omit_host_and_user);
}

TEST_F(ClientAuth, AsksAgainForThePasswordAfterAWrongPassPhrase) {
    write_encrypted_key();
    properties.typed = "wrong";
    EXPECT_THAT(answer(kRsa + kPlain), ElementsAre("PLAIN"));
    // One prompt was for the pass phrase and one for the password: a wrong pass phrase is not sent
    // on as the password.
    EXPECT_EQ(properties.prompts.size(), 2u);
    EXPECT_FALSE(handler->has_private_key());
    EXPECT_THAT(log.text(), HasSubstr("creating a response for authentication was failed (id_rsa, The pass phrase is "
                                      "wrong or the key is damaged.)."));
}

TEST_F(ClientAuth, WithoutPriorityAnswersAllWithOneSecretAndKeepsTheLastKey) {
    properties.switches.pubkey_auth_prior = false;
    write_encrypted_key();
    // Two keys in one file, the first encrypted and the second plain.
    folder.write("id_rsa", folder.read("id_rsa") + test::second_key().pem);
    EXPECT_THAT(answer(kPlain + kRsa), ElementsAre("PLAIN", "RSA", "RSA"));
    // The one "secret" is both the password of the PLAIN answer and the pass phrase of the first
    // key.
    EXPECT_EQ(properties.prompts.size(), 1u);
    EXPECT_EQ(test::to_hex(handler->get_private_key().get_encoded()),
              test::to_hex(test::second_key().private_key.get_encoded()));
}

TEST_F(ClientAuth, SendsACertificateOnlyWithTheKeyThatItLiesBeside) {
    properties.switches.pubkey_auth_prior = false;
    const std::string base = "keys/" + zelt::_rt::ZeltSystem::get_user_name();
    const std::string key = folder.write(base + ".key", test::first_key().pem);
    const std::string certificate = test::shell("openssl req -x509 -subj /CN=alice -key " + key);
    // A public key stands before the certificate, so the reader has to pass over it.
    folder.write(base + ".cer", test::first_key().public_pem + certificate);
    folder.write("id_rsa", test::second_key().pem);

    ASSERT_THAT(answer(kRsa), ElementsAre("RSA", "RSA"));
    EXPECT_EQ(zelt::text_of(dynamic_cast<KivsaRSAToken&>(*answers[0]).get_encoded_certificate()),
              test::run({"openssl", "x509", "-outform", "DER"}, {}, certificate).out);
    // The answer for id_rsa has no further parts, so the certificate did not spread to the second
    // key.
    EXPECT_EQ(answers[1]->get_part_names(), "");
}

TEST_F(ClientAuth, OnFailureClearsOnlyAPassPhraseThatItAskedFor) {
    properties.typed = std::string(4091, 'x');
    // The password typed at the prompt makes the response fail, and it is cleared again.
    EXPECT_EQ(test::thrown_by<KivpException>([&] { answer(kPlain + kPlain); }).get_message(),
              "Querying a response was failed.");
    EXPECT_TRUE(properties.passphrase.empty());

    // Now the same text is there beforehand. The response fails likewise, but the text stays, and
    // the count of prompts below is still that of the first run.
    properties.passphrase = zelt::SecretText(properties.typed);
    EXPECT_THROW(answer(kPlain + kPlain), KivpException);
    EXPECT_FALSE(properties.passphrase.empty());
    EXPECT_EQ(properties.prompts.size(), 1u);

    EXPECT_THROW(answer(kPlain + "09 01 00 80"), KivpException);
}

}  // namespace
}  // namespace _kiv::proto::security
