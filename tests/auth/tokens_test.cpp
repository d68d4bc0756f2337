/*
 * Checks the authentication tokens byte by byte: challenges are written, parsed and answered, and
 * the answers are written, parsed and validated again. The helpers carry tokens through this round
 * trip, and the constants at the top are fixed messages for comparison. In these messages the
 * first byte is the token type, the second the sub kind, and the fourth 80 for a challenge or 40
 * for a response. In general a wrong proof makes validation return false, while missing or
 * unusable input throws; the tests keep the two apart. The last tests cover signatures prepared
 * before the challenge arrives.
 */
#include <set>

#include <gmock/gmock.h>

#include "auth/primitives.h"
#include "auth/tokens/challenge_response_token.h"
#include "auth/tokens/encrypted_token.h"
#include "auth/tokens/hashed_token.h"
#include "auth/tokens/password_token.h"
#include "auth/tokens/rsa_token.h"
#include "auth/tokens/signature_ahead.h"
#include "product/services/exception.h"
#include "tests/auth/credentials.h"
#include "tests/support/captured_log.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace _kiv::auth::token {
namespace {

using test::from_hex;
using test::thrown_by;
using test::to_hex;
using testing::HasSubstr;
using zelt::Bytes;
using zelt::_rt::ZeltIllegalStateException;

// The SHA-256 of "secret", and also a handy wrong value of 32 bytes for nonces and keys.
const std::string kSecretDigest = "2bb1b87d13acad6621975845e70f331de99e587ba9d7a8235e210fccde5a0411";
// The 32 bytes 0 to 31, used as a nonce, as an AES-256 key and as a wrong digest.
const std::string kCounting = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// The answer to the nonce kCounting for user alice and password "secret". It holds an 8-byte
// header and a 32-byte digest; neither the nonce nor the user name is in it.
const std::string kDigestAnswer = "0501004001000020793189740a77cfd80cca8d538cf2cdb3e2aa947dd0c9a0a8a6ce03e237952ceb";
/// "abc" under the key `kCounting`.
const std::string kEncryptedAnswer = "030100400101002000000020" + kCounting.substr(0, 32) +
                                     "e98b50daffee0c8e527bba7859e83713" + std::string(64, 'a') +
                                     "e1f0bdd34b920fdfcaab285c0c3a09f5a8746a28d8811e113e3158a5e5779c8a";

struct FixedKey : KivsaTokenDecryptionKeyResolver {
    explicit FixedKey(const std::string& hex) : key(from_hex(hex)) {}
    // The view points into this object, which must therefore outlive its use.
    zelt::ByteView resolve_token_decryption_key() const override { return key; }
    Bytes key;
};

template <class Token>
Token parsed(const Bytes& bytes) {
    const auto [token, consumed] = KivsaAuthToken::parse_token(bytes);
    EXPECT_EQ(consumed, bytes.size());
    // The cast to a reference throws if the bytes gave another kind of token, so a wrong type
    // fails the test instead of passing unnoticed.
    return dynamic_cast<const Token&>(*token);
}

Bytes response_of(const KivsaAuthToken& token) {
    // Writing to an empty buffer merely measures; the second call fills a buffer of exactly that
    // length.
    Bytes bytes(token.write_response({}).length);
    EXPECT_TRUE(token.write_response(bytes));
    return bytes;
}

std::string request_of(KivsaAuthToken&& token, AuthMethod method) {
    token.set_sub_kind(method);
    // The buffer is larger than any challenge here, the longest being 40 bytes, and is then cut to
    // the length written.
    Bytes bytes(128);
    bytes.resize(token.write_request(bytes).length);
    return to_hex(bytes);
}

TEST(Tokens, WriteTheirChallenges) {
    EXPECT_EQ(request_of(KivsaPasswordToken(), AuthMethod::kPam), "01020080");
    // The payload given to the constructor does not appear in the challenge: the last four digits,
    // its length, are zero.
    EXPECT_EQ(request_of(KivsaHashedToken(TokenDigest::kSha256, Bytes{1}), AuthMethod::kPam), "0202008001000000");
    EXPECT_EQ(request_of(KivsaEncryptedToken(TokenCipher::kAes256Cbc, TokenDigest::kSha256), AuthMethod::kSystemLogon),
              "0304008001010000");
    EXPECT_EQ(request_of(KivsaRSAToken(), AuthMethod::kPublicKey), "04030080");

    const auto fresh = [] {
        return request_of(KivsaSimpleKindDigestToken(KivsaSimpleKindDigestToken::Nonce::kFresh), AuthMethod::kPam);
    };
    // The length 0020 is hexadecimal for 32 bytes, hence 64 digits of nonce.
    EXPECT_THAT(fresh(), testing::MatchesRegex("0502008001000020.{64}"));
    EXPECT_NE(fresh(), fresh());
}

TEST(Tokens, AnswerAPasswordUpToItsFirstNul) {
    const std::pair<std::string, std::string> cases[] = {
        {"01 01 00 80", "010100400006736563726574"},
        {"01 01 77 ff", "010100400006736563726574"},
        {"02 01 00 80 01 ff ff ff", "0201004001000020" + kSecretDigest},
    };
    // The second and third challenges carry stray values in bytes that must not affect the answer.
    // In the first two answers 0006 is the length of "secret".
    for (const auto& [challenge, answer] : cases) {
        const auto token = KivsaAuthToken::parse_token(from_hex(challenge)).token;
        // The explicit length 11 passes the NUL and "more" along, so the token itself must stop at
        // the NUL, before hashing as well. The answer is then read from a clone, which shows that
        // copies carry it.
        token->make_response(std::string_view("secret\0more", 11));
        EXPECT_EQ(to_hex(response_of(*token->clone())), answer);
    }
    // The payload is the three bytes 61 00 62, "a", NUL and "b", and parsing also stops at the
    // NUL.
    EXPECT_EQ(parsed<KivsaPasswordToken>(from_hex("01 01 00 00 0003 610062")).get_password().view(), "a");
    EXPECT_EQ(to_hex(parsed<KivsaHashedToken>(from_hex(cases[2].second)).get_payload()), kSecretDigest);
    EXPECT_THROW(KivsaHashedToken().make_response("secret"), ZeltIllegalStateException);
}

TEST(Tokens, ReportTheSizeToAShortBufferAndRefuseWhatNoLengthFieldHolds) {
    KivsaPasswordToken token;
    token.set_password(std::string(65'535, 'x'));
    // The response takes 4 bytes of header, 2 of length and 65,535 of password, 65,541 in all.
    // This buffer is one byte short, so nothing counts as written but the needed size is still
    // reported.
    Bytes buffer(65'540);
    const WriteResult result = token.write_response(buffer);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.length, 65'541u);

    // One more byte no longer fits a 16-bit length, and even measuring is refused.
    token.set_password(std::string(65'536, 'x'));
    EXPECT_THROW(token.write_response({}), ZeltIllegalStateException);
    KivsaRSAToken rsa;
    // Each part would fit a 16-bit length alone, but together they make 65,536 bytes, one too
    // many.
    rsa.set_contents(SignatureAlgorithm::kSha256WithRsa, Bytes(65'000), Bytes(512), Bytes(24));
    EXPECT_THROW(rsa.write_response({}), ZeltIllegalStateException);
}

TEST(Tokens, SayWhatIsWrongWithMalformedBytes) {
    // The RSA cases announce three lengths and then supply the single byte aa. With 0002 the
    // certificate is already too short; with 0001 0001 the certificate uses up the byte and the
    // message has none; with 0000 0001 0001 the message takes it and the signature has none. The
    // last case announces hexadecimal 21, or 33 bytes, and brings 32.
    const std::pair<std::string, const char*> cases[] = {
        {"01 01 00", "Insufficient buffer to parse authentication token."},
        {"06 01 00 80", "Unexpected type of authentication token was found."},
        {"01 01 00 40 00", "Insufficient length of password token."},
        {"02 01 00 80 01 00 00", "trailing header"},
        {"02 01 00 40 01 00 0002 aa", "trailing payload"},
        {"03 01 00 40 01 02 0000 0000 0000", "Unknown digest algorithm for token."},
        {"04 03 00 40 01 00 0000 0000 00", "Insufficient length of RSA token."},
        {"04 03 00 40 01 00 0002 ffff ffff aa", "in encoded certificate."},
        {"04 03 00 40 01 00 0001 0001 ffff aa", "in message."},
        {"04 03 00 40 01 00 0000 0001 0001 aa", "in signature."},
        {"05 01 00 80", "trailing header"},
        {"05 01 00 80 02 00 0000", "Unexpected type of challenge response token was found."},
        {"05 01 00 80 01 00 0021" + kCounting, "trailing payload"},
    };
    for (const auto& [hex, message] : cases) {
        const Bytes bytes = from_hex(hex);
        const auto failure = thrown_by<KivsaAuthException>([&] { KivsaAuthToken::parse_token(bytes); });
        EXPECT_THAT(failure.get_message(), HasSubstr(message)) << hex;
    }
    const Bytes whole = from_hex(kEncryptedAnswer);
    // Each proper prefix of a valid response must be refused, wherever the cut falls, and must not
    // be read past its end.
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_THROW(KivsaAuthToken::parse_token(std::span(whole).first(size)), KivsaAuthException) << size;
}

TEST(Tokens, CopiesLeaveBehindTheKeyAndTheAttachedObject) {
    KivsaEncryptedToken token(TokenCipher::kAes256Cbc, TokenDigest::kSha256);
    token.set_key_material(from_hex(kCounting));
    token.attach_algorithm(std::make_unique<KivsaTokenAlgorithm>());
    const auto copy = token.clone();
    // The copy has no key material, so it cannot answer, whereas the original keeps both its key
    // and its algorithm object.
    EXPECT_THROW(copy->make_response("abc"), ZeltIllegalStateException);
    EXPECT_FALSE(copy->detach_algorithm());
    EXPECT_TRUE(token.detach_algorithm());
}

TEST(DigestToken, ProvesThePasswordForOneNonceAndOneUser) {
    auto challenge = parsed<KivsaSimpleKindDigestToken>(from_hex("0501008001000020" + kCounting));
    // The user name is part of the proof, so there is no answer until it is set.
    EXPECT_THROW(challenge.make_response("secret"), KivsaAuthException);
    challenge.set_user_name("alice");
    challenge.make_response("secret");
    EXPECT_EQ(to_hex(response_of(challenge)), kDigestAnswer);

    // The verifying side starts from the fixed answer and adds what the message lacks: the nonce
    // it had sent, the user name and the digest of the password. The password itself is not
    // needed.
    const auto validates = [](const std::string& nonce, const char* user, const std::string& digest) {
        auto answer = parsed<KivsaSimpleKindDigestToken>(from_hex(kDigestAnswer));
        answer.set_nonce(from_hex(nonce));
        answer.set_user_name(user);
        answer.set_password_digest(from_hex(digest));
        return answer.validate_response();
    };
    EXPECT_TRUE(validates(kCounting, "alice", kSecretDigest));
    // A wrong nonce, user name or digest gives false, and the user name is case-sensitive. An
    // empty nonce or digest, below, leaves nothing to compare and throws.
    EXPECT_FALSE(validates(kSecretDigest, "alice", kSecretDigest));
    EXPECT_FALSE(validates(kCounting, "Alice", kSecretDigest));
    EXPECT_FALSE(validates(kCounting, "alice", kCounting));
    EXPECT_THROW(validates("", "alice", kSecretDigest), KivsaAuthException);
    EXPECT_THROW(validates(kCounting, "alice", ""), KivsaAuthException);
}

TEST(EncryptedToken, YieldsThePasswordOnlyWhenIntact) {
    // The key is 34 bytes long, and the two extra bytes must be ignored, as AES-256 uses 32.
    const FixedKey key(kCounting + "ffff");
    auto token = parsed<KivsaEncryptedToken>(from_hex(kEncryptedAnswer));
    EXPECT_THROW(token.validate_response(), KivsaAuthException);

    // The copy is made before a resolver is set, so both tokens get theirs separately. With
    // another salt the check fails, and no password may be left behind in the token.
    auto tampered = token;
    tampered.set_salt(Bytes(32, 0xab));
    tampered.set_key_resolver(key);
    EXPECT_FALSE(tampered.validate_response());
    EXPECT_TRUE(tampered.get_password().empty());

    token.set_key_resolver(key);
    EXPECT_TRUE(token.validate_response());
    EXPECT_EQ(token.get_password().view(), "abc");
}

TEST(EncryptedToken, RefusesWrongKeysAndShortCiphertextsAsFailedLogins) {
    auto token = parsed<KivsaEncryptedToken>(from_hex(kEncryptedAnswer));
    // The keys are a wrong one of full length, one of 31 bytes and an empty one. All must surface
    // as KivsaAuthException, so that callers can treat them as a failed login and not as an
    // internal error.
    for (const FixedKey& key : {FixedKey(kSecretDigest), FixedKey(kCounting.substr(2)), FixedKey("")}) {
        token.set_key_resolver(key);
        EXPECT_THROW(token.validate_response(), KivsaAuthException);
    }
    const FixedKey key(kCounting);
    token.set_key_resolver(key);
    // A ciphertext needs 16 bytes of initialization vector and at least one whole block of 16. Of
    // these sizes, 16 has no block and 33 has one byte too many.
    for (const std::size_t size : {0, 15, 16, 33}) {
        token.set_encrypted_password(TokenCipher::kAes256Cbc, Bytes(size));
        EXPECT_THROW(token.validate_response(), KivsaAuthException) << size;
    }
}

TEST(EncryptedToken, CarriesPasswordsOfEveryLengthThatFits) {
    const FixedKey key(kCounting);
    auto challenge = parsed<KivsaEncryptedToken>(from_hex("03 01 00 80 01 01 00 00"));
    challenge.set_key_material(key.key);
    // A response has 76 fixed bytes, then 16 of initialization vector and the padded password.
    // Padding always adds at least one byte: length 0 pads to 16, giving 108, and length 16 pads
    // to 32, giving 124. Length 65,503 pads to 65,504, which makes 65,520 with the vector and
    // 65,596 in all.
    for (const auto& [length, size] : {std::pair{0u, 108u}, {16, 124}, {65'503, 65'596}}) {
        const std::string password(length, 'p');
        challenge.make_response(password);
        const Bytes bytes = response_of(challenge);
        EXPECT_EQ(bytes.size(), size);
        auto answer = parsed<KivsaEncryptedToken>(bytes);
        answer.set_key_resolver(key);
        EXPECT_TRUE(answer.validate_response());
        EXPECT_EQ(answer.get_password().view(), password);
    }
    // One byte more pads to 65,520, and with the vector that is 65,536, beyond a 16-bit length.
    EXPECT_THROW(challenge.make_response(std::string(65'504, 'p')), ZeltIllegalStateException);
}

TEST(RsaToken, SignsARandomMessageThatOpensslVerifies) {
    auto challenge = parsed<KivsaRSAToken>(from_hex("04 03 00 80"));
    challenge.set_private_key_pem(test::first_key().pem, SignatureAlgorithm::kSha256WithRsa);
    challenge.make_response("");
    EXPECT_EQ(challenge.get_part_names(), "pubkey");
    const Bytes bytes = response_of(challenge);
    // A 12-byte header is followed by parts of 0, hexadecimal 200 = 512 and hexadecimal 100 = 256
    // bytes, as the start checked below shows.
    EXPECT_EQ(bytes.size(), 780u);
    EXPECT_THAT(to_hex(bytes), testing::StartsWith("040300400100000002000100"));

    auto answer = parsed<KivsaRSAToken>(bytes);
    // A byte has 256 possible values, so a constant or short repeating message would stay far
    // below 150 different ones.
    EXPECT_GT(std::set(answer.get_message().begin(), answer.get_message().end()).size(), 150u);
    const test::TempDir folder;
    folder.write("key", test::first_key().public_pem);
    folder.write("message", zelt::text_of(answer.get_message()));
    folder.write("signature", zelt::text_of(answer.get_signature()));
    // The openssl tool checks the signature independently, so a mistake shared by the signing and
    // verifying code here would still show.
    EXPECT_EQ(test::shell("openssl dgst -sha256 -verify key -signature signature message", folder.path()),
              "Verified OK\n");

    // These 20 bytes are no encoded key. Validation must answer false for them, as it does with no
    // key at all, and not throw.
    const zelt::security::key::_factory::ZeltX509PublicKey damaged(Bytes(20, 1), "RSA");
    EXPECT_FALSE(answer.validate_response());
    EXPECT_FALSE(answer.validate_response(&damaged));
    EXPECT_FALSE(answer.validate_response(&test::second_key().public_key));
    // The verified key is recorded on success alone; callers may rely on it being empty after
    // failed attempts.
    EXPECT_FALSE(answer.get_verified_public_key());
    ASSERT_TRUE(answer.validate_response(&test::first_key().public_key));
    EXPECT_EQ(to_hex(answer.get_verified_public_key()->get_encoded()),
              to_hex(test::first_key().public_key.get_encoded()));
    answer.set_signature({});
    EXPECT_FALSE(answer.validate_response(&test::first_key().public_key));
}

TEST(RsaToken, GivesAFailureToSignAsTheCause) {
    KivsaRSAToken token;
    // A token without a private key is misused, which is a different exception from a signing that
    // fails.
    EXPECT_THROW(token.make_response(""), ZeltIllegalStateException);
    // No algorithm is named here, so signing fails inside, and the reason must survive as the
    // cause of the KivsaAuthException.
    token.set_private_key_pem(test::first_key().pem);
    EXPECT_THAT(thrown_by<KivsaAuthException>([&] { token.make_response(""); }).get_cause().get_message(),
                HasSubstr("neither SHA256 nor SHA1"));
    EXPECT_THROW(token.validate_response(&test::first_key().public_key), KivsaAuthException);
}

TEST(RsaToken, TakesASignatureMadeAheadOnlyForItsKeyAndPassPhraseAndOnlyOnce) {
    const test::CapturedLog log;
    // The text is captured by value, because the search may run after key_of has returned. Its log
    // line must not reach the captured log, which is checked to be empty at the end.
    const auto key_of = [](const std::string& text) {
        return [text] {
            zelt_log_info("test", "The search for a key was heard.");
            return zelt::SecretText(text);
        };
    };
    const auto signs_ahead = [&](const std::string& text, std::string_view passphrase) {
        return std::make_unique<KivsaRsaSignatureAhead>(key_of(text), zelt::SecretText(passphrase),
                                                        SignatureAlgorithm::kSha256WithRsa);
    };
    // The token gets just a pointer to the prepared signature, so the caller has to keep it alive
    // until make_response has run. The answer goes through its bytes, as it would on the wire.
    const auto answer_with = [](KivsaRsaSignatureAhead& ahead, std::string_view passphrase) {
        auto challenge = parsed<KivsaRSAToken>(from_hex("04 03 00 80"));
        challenge.set_private_key_pem(test::first_key().pem, SignatureAlgorithm::kSha256WithRsa);
        challenge.use_signature_ahead(&ahead);
        challenge.make_response(passphrase);
        return parsed<KivsaRSAToken>(response_of(challenge));
    };
    const auto is_signed_by = [](const KivsaRsaSignature& signature, const test::RsaKey& key) {
        return auth::is_signed_by(kSha256WithRsa, key.public_key, signature.message, signature.signature);
    };

    // The token takes what was made for its own key, which then is gone.
    const auto ahead = signs_ahead(test::first_key().pem, "");
    EXPECT_TRUE(answer_with(*ahead, "").validate_response(&test::first_key().public_key));
    // Nothing is left to take, which proves that the token used the prepared signature and did not
    // make its own.
    EXPECT_FALSE(ahead->take(test::first_key().pem, "", SignatureAlgorithm::kSha256WithRsa));

    // Another pass phrase, another key or another algorithm leaves it, and the token signs for itself.
    const auto other_phrase = signs_ahead(test::first_key().pem, "");
    // The key is not encrypted, so signing works with any pass phrase, yet the different phrase
    // alone is enough to leave the prepared signature alone.
    EXPECT_TRUE(answer_with(*other_phrase, "phrase").validate_response(&test::first_key().public_key));
    EXPECT_FALSE(other_phrase->take(test::first_key().pem, "", SignatureAlgorithm::kSha1WithRsa));
    // Still there after two mismatches, so a refused request does not use it up.
    const auto left = other_phrase->take(test::first_key().pem, "", SignatureAlgorithm::kSha256WithRsa);
    ASSERT_TRUE(left);
    EXPECT_TRUE(is_signed_by(*left, test::first_key()));
    const auto other_key = signs_ahead(test::second_key().pem, "");
    EXPECT_TRUE(answer_with(*other_key, "").validate_response(&test::first_key().public_key));
    EXPECT_TRUE(other_key->take(test::second_key().pem, "", SignatureAlgorithm::kSha256WithRsa));

    // A key that stays locked, or a search that fails, gives nothing, and says nothing.
    const std::string locked = test::first_key().convert("-traditional -aes128 -passout pass:phrase");
    // The pass phrases agree on both sides here, but an empty one cannot unlock the key, so there
    // was never a signature to take.
    EXPECT_FALSE(signs_ahead(locked, "")->take(locked, "", SignatureAlgorithm::kSha256WithRsa));
    const auto unlocked = signs_ahead(locked, "phrase")->take(locked, "phrase", SignatureAlgorithm::kSha256WithRsa);
    ASSERT_TRUE(unlocked);
    EXPECT_TRUE(is_signed_by(*unlocked, test::first_key()));
    KivsaRsaSignatureAhead failing([]() -> zelt::SecretText { throw ZeltIllegalStateException("test"); }, {},
                                   SignatureAlgorithm::kSha256WithRsa);
    // The exception from the search must not escape; the token falls back to signing with its own
    // key.
    EXPECT_TRUE(answer_with(failing, "").validate_response(&test::first_key().public_key));
    EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace _kiv::auth::token
