/*
 * Runs a key exchange between two managers: the sender makes a master key sealed for an RSA public
 * key and a data key sealed under that master key, and the receiver opens and checks both. The
 * fixture makes the keys and their digests before each test, so a test only passes sealed bytes
 * and a digest to the receiver, the master key first because the data key is opened with it. The
 * openssl command line is the independent side, which opens what the sender made or builds
 * messages that the receiver has to refuse.
 */
#include "auth/key_exchange/protected_key_manager.h"

#include <functional>

#include <gmock/gmock.h>

#include "pki/keyfile/rsa_decryption.h"
#include "protocol/base/exception.h"
#include "tests/auth/credentials.h"
#include "tests/support/captured_log.h"
#include "tests/support/hex.h"

namespace _kiv::proto::security {
namespace {

using test::to_hex;
using zelt::Bytes;
using zelt::bytes_of;
using zelt::text_of;

constexpr char kDigest[] = "SHA-512";

class ProtectedKeys : public testing::Test {
protected:
    ProtectedKeys() {
        sender.generate_master_key(key.public_key);
        master_digest = sender.digest_master_key(kDigest);
        data_digest = sender.digest_data_key(kDigest);
    }

    bool take_master(zelt::ByteView protected_key, zelt::ByteView digest) {
        return receiver.validate_master_key({protected_key, kDigest, digest}, key.private_key);
    }

    // Runs in the fixture's folder, so "-inkey key" in a command finds the PEM file that key_path
    // wrote there.
    std::string openssl(const std::string& arguments, zelt::ByteView input) const {
        return test::run({"sh", "-c", "openssl " + arguments}, {.directory = folder.path()}, text_of(input)).out;
    }

    const test::RsaKey& key = test::first_key();
    test::TempDir folder;
    // Its initializer writes the private key to disk and uses key and folder, so it has to stay
    // below both.
    std::string key_path = folder.write("key", key.pem);
    KivpProtectedKeyManager sender;
    KivpProtectedKeyManager receiver;
    Bytes master_digest;
    Bytes data_digest;
};

TEST_F(ProtectedKeys, AreWhatOpensslDeciphersAndAreMadeOnce) {
    const std::string master = openssl("pkeyutl -decrypt -inkey key", sender.get_protected_master_key());
    ASSERT_EQ(master.size(), 64u);
    EXPECT_EQ(openssl("sha512 -binary", bytes_of(master)), text_of(master_digest));
    // A second call changes nothing, even for another recipient: the master key read above still
    // opens the data key below.
    EXPECT_FALSE(sender.generate_master_key(test::second_key().public_key));

    const zelt::ByteView sealed = sender.get_protected_data_key();
    // A 16-byte initialization vector, then 272 bytes of AES-CBC, which is 17 blocks of 16. The
    // first 32 of the master key's 64 bytes serve as the AES key.
    ASSERT_EQ(sealed.size(), 288u);
    const std::string options = "-K " + to_hex(bytes_of(master).first(32)) + " -iv " + to_hex(sealed.first(16));
    EXPECT_EQ(openssl("aes-256-cbc -d " + options, sealed.subspan(16)), text_of(sender.resolve_token_decryption_key()));
}

TEST_F(ProtectedKeys, ARefusedMasterKeyLeavesNothingBehind) {
    EXPECT_THROW(take_master(sender.get_protected_master_key(), data_digest), KivpException);
    // 63 bytes are well padded yet one short of a master key, which is a failure of another class
    // than a wrong digest.
    EXPECT_THROW(take_master(bytes_of(openssl("pkeyutl -encrypt -inkey key", Bytes(63))), master_digest),
                 zelt::_rt::ZeltStdException);
    // Only 256 is the length of a block for the 2048-bit key, and there the content fails; the
    // other sizes do not fit the modulus.
    for (const std::size_t size : {0, 255, 256, 4000})
        EXPECT_THROW(take_master(Bytes(size, 1), master_digest), zelt::_rt::ZeltException) << size;
    EXPECT_TRUE(receiver.get_protected_master_key().empty());

    EXPECT_TRUE(take_master(sender.get_protected_master_key(), master_digest));
    EXPECT_FALSE(take_master(sender.get_protected_master_key(), master_digest));
}

TEST_F(ProtectedKeys, ADataKeyNeedsItsSizeItsDigestAndItsKind) {
    ASSERT_TRUE(take_master(sender.get_protected_master_key(), master_digest));
    const zelt::ByteView sealed = sender.get_protected_data_key();
    // 0 and 15 end inside the initialization vector, 16 leaves no cipher text after it, and 287
    // leaves 271 bytes, which is no multiple of the 16-byte block.
    for (const std::size_t size : {0, 15, 16, 287})
        EXPECT_THROW(receiver.validate_data_key({sealed.first(size), kDigest, data_digest}, 0), KivpException) << size;
    EXPECT_THROW(receiver.validate_data_key({sealed, "SHA-256", data_digest}, 0), KivpException);
    const test::CapturedLog log;
    EXPECT_THROW(receiver.validate_data_key({sealed, kDigest, data_digest}, 1), zelt::_rt::ZeltStdException);
    EXPECT_THAT(log.text(), testing::Not(testing::HasSubstr("Internal error.")));
    // None of the refusals may leave a half-finished exchange, and the same receiver still takes
    // the right data key afterwards.
    EXPECT_FALSE(receiver.is_key_exchange_done());
    EXPECT_TRUE(receiver.resolve_token_decryption_key().empty());

    receiver.validate_data_key({sealed, kDigest, data_digest}, 0);
    EXPECT_TRUE(receiver.is_key_exchange_done());
    EXPECT_EQ(to_hex(receiver.resolve_token_decryption_key()), to_hex(sender.resolve_token_decryption_key()));
}

/// What a validation of the master key came to: "taken", or the class of what it threw.
std::string outcome_of(const std::function<bool()>& validate) {
    try {
        return validate() ? "taken" : "ignored";
    } catch (const KivpException&) {
        return "refused";
    } catch (const zelt::_rt::ZeltStdException& failure) {
        // An unexpected message is returned as it is, so a failed comparison shows what was really
        // thrown.
        return failure.get_message() == "The protected master key does not decrypt." ? "undecryptable" : failure.what();
    } catch (const zelt::_rt::ZeltException& other) {
        return other.what();
    }
}

// A peer that could tell a wrong padding from a message of another size would learn from many blocks what one of
// them holds: the two are refused alike, whichever way the key decrypts.
TEST_F(ProtectedKeys, APreparedKeyTakesAndRefusesWhatTheCipherDoes) {
    using zelt::security::_pki::RsaDecryptionKey;
    const auto prepared = RsaDecryptionKey::prepare(key.private_key.get_encoded());
    ASSERT_NE(prepared, nullptr);
    // Raw RSA of a block that is padded by hand.
    const auto sealed = [&](const std::string& padded_hex) {
        return zelt::copy_of(bytes_of(
            openssl("pkeyutl -encrypt -inkey key -pkeyopt rsa_padding_mode:none", test::from_hex(padded_hex))));
    };
    // In hex, 189 bytes of 0xaa: with 00 02 in front, a zero separator and a 64-byte message, 2 +
    // 189 + 1 + 64 = 256, the length that raw RSA wants. Each block padded by hand below keeps
    // that sum. The one with a zero in its padding has 2 + 187 + 3 + 64, and its message starts
    // after the first zero, so it is 66 bytes long.
    const std::string padding(2 * 189, 'a');
    const std::string message(2 * 64, '5');
    // A 256-byte number with all bits set is larger than the key's modulus, so its length fits and
    // its value does not.
    const Bytes above_the_modulus(256, 0xff);
    const struct {
        const char* name;
        Bytes block;
        zelt::ByteView digest;
        const char* outcome;
    } cases[] = {
        {"the sender's", zelt::copy_of(sender.get_protected_master_key()), master_digest, "taken"},
        {"another digest", zelt::copy_of(sender.get_protected_master_key()), data_digest, "refused"},
        {"a short message", zelt::copy_of(bytes_of(openssl("pkeyutl -encrypt -inkey key", Bytes(63)))), master_digest,
         "undecryptable"},
        {"a long message", sealed("0002" + padding.substr(2) + "00" + message + "55"), master_digest, "undecryptable"},
        {"an empty message", sealed("0002" + padding + message + "00"), master_digest, "undecryptable"},
        {"a zero in the padding", sealed("0002" + padding.substr(4) + "00aa00" + message), master_digest,
         "undecryptable"},
        {"a zero that begins the padding", sealed("000200" + padding.substr(2) + "00" + message), master_digest,
         "undecryptable"},
        {"block type 1", sealed("0001" + padding + "00" + message), master_digest, "undecryptable"},
        {"no separator", sealed("0002" + padding + "aa" + message), master_digest, "undecryptable"},
        {"short padding", sealed("0002" + std::string(2 * 7, 'a') + "00" + std::string(2 * 246, '5')), master_digest,
         "undecryptable"},
        {"a leading byte", sealed("0102" + padding + "00" + message), master_digest, "undecryptable"},
        {"no block", Bytes(), master_digest, "undecryptable"},
        {"a short block", Bytes(255, 1), master_digest, "undecryptable"},
        {"a long block", Bytes(257, 1), master_digest, "undecryptable"},
        {"above the modulus", above_the_modulus, master_digest, "undecryptable"},
    };
    const test::CapturedLog log;
    for (const auto& [name, block, digest, outcome] : cases) {
        // Fresh for each case, since a manager that has taken a key ignores the next one.
        KivpProtectedKeyManager usual;
        KivpProtectedKeyManager ready;
        EXPECT_EQ(outcome_of([&] {
                      return usual.validate_master_key({block, kDigest, digest}, key.private_key);
                  }),
                  outcome)
            << name;
        EXPECT_EQ(outcome_of([&] {
                      return ready.validate_master_key({block, kDigest, digest}, key.private_key, prepared.get());
                  }),
                  outcome)
            << name;
        // Both ways have to leave the same state, after a refusal as well as after a success.
        EXPECT_EQ(to_hex(ready.digest_master_key(kDigest)), to_hex(usual.digest_master_key(kDigest))) << name;
    }
    EXPECT_THAT(log.text(), testing::Not(testing::HasSubstr("Internal error.")));
}

}  // namespace
}  // namespace _kiv::proto::security
