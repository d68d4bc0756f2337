/*
 * Checks the encryption and decryption filters against each other and against OpenSSL. seal writes
 * a message into an encryption filter and serializes the resulting secure envelope; open parses
 * such bytes, decrypts them and serializes the inner message again, so results compare byte by
 * byte. Each filter counts its envelopes, so the order of seal and open calls matters: a
 * decryption filter takes sequence numbers only in turn from 0. The remaining tests damage, replay
 * or reorder envelopes and look at how they are refused.
 */
#include "protocol/filters/envelope/security_filters.h"

#include <set>

#include <gmock/gmock.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "protocol/filters/envelope/filter_utility.h"
#include "tests/protocol/filters/messages.h"
#include "tests/support/captured_log.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace _kiv::proto::msg::filter {
namespace {

using test::kKeyMaterial;
using test::thrown_by;
using test::wire_of;
using testing::HasSubstr;
using zelt::_rt::ZeltException;
using zelt::_rt::ZeltIllegalArgumentException;
using Tables = KivpMessageFilterUtility;

// The first half of the associated data that GCM authenticates; both ends need the same bytes.
constexpr std::array<std::uint8_t, 8> kContext = {0x13, 0x02, 0x01, 0x00, 0x03, 0x6A, 0x00, 0x00};
constexpr std::uint8_t kCbc = 2;
constexpr std::uint8_t kCtr = 37;
constexpr std::uint8_t kGcm = 49;

// The key material is 32 bytes long, and a cipher with a shorter key uses only the beginning of
// it.
SecurityParameters parameters(std::uint8_t cipher, std::uint8_t digest = 7) {
    return {.cipher = cipher, .key = kKeyMaterial, .digest = digest, .channel_context = kContext};
}

// Every call uses up one secure sequence number of the filter.
Bytes seal(KivpMessageEncryptionFilter& filter, const test::Message& message) {
    message->write(filter);
    return wire_of(*filter.take_secure_msg());
}

// Goes through the parser, so tests see the envelope as a receiver would.
MessageRef<KivpSecureMessage> received(Bytes wire) {
    return message_cast<KivpSecureMessage>(test::parse(std::move(wire)));
}

Bytes open(KivpMessageDecryptionFilter& filter, Bytes wire) {
    filter.decrypt_msg(*received(std::move(wire)));
    return wire_of(*test::read_from(filter));
}

/// What OpenSSL makes of a payload; nothing when it refuses it.
Bytes decrypt_elsewhere(const EVP_CIPHER* cipher, ByteView payload, ByteView associated_data) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> owner(EVP_CIPHER_CTX_new(),
                                                                                EVP_CIPHER_CTX_free);
    EVP_CIPHER_CTX* context = owner.get();
    // Only the GCM cases pass associated data, so its presence selects the mode.
    const bool gcm = !associated_data.empty();
    // The payload starts with the 16-byte IV, and the ciphertext follows.
    Bytes text = zelt::copy_of(payload.subspan(16));
    int length = 0;
    int last = 0;
    // The cipher is set on its own first, because the IV length can be changed only between
    // choosing the cipher and giving the IV. GCM would otherwise expect 12 bytes.
    EVP_DecryptInit_ex(context, cipher, nullptr, nullptr, nullptr);
    if (gcm)
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, 16, nullptr);
    EVP_DecryptInit_ex(context, nullptr, nullptr, kKeyMaterial.data(), payload.data());
    if (gcm) {
        // The tag is the last 16 bytes. OpenSSL has to get it before the final call, and it must
        // be cut off before decrypting, since it is not ciphertext.
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, text.data() + text.size() - 16);
        text.resize(text.size() - 16);
        // With a null output the bytes are authenticated but not decrypted.
        EVP_DecryptUpdate(context, nullptr, &length, associated_data.data(), 16);
    }
    Bytes plain(text.size() + 16);
    EVP_DecryptUpdate(context, plain.data(), &length, text.data(), static_cast<int>(text.size()));
    // The final call returns 1 only if the padding or the tag is right. It also sets last, which
    // is read only after the call; on failure the result is empty.
    plain.resize(EVP_DecryptFinal_ex(context, plain.data() + length, &last) == 1 ? length + last : 0);
    return plain;
}

TEST(FilterTables, MapIdentifiersAndRefuseOthers) {
    EXPECT_EQ(Tables::get_transformation(21), "AES/CBC/PKCS5Padding");
    EXPECT_EQ(Tables::get_algorithm(50), "AES");
    EXPECT_EQ(Tables::get_key_length(50), 24U);
    // The two VMAC names follow from the cipher number; the digest 9 has no say.
    EXPECT_EQ(Tables::get_mac_algorithm(31, 9), "VmacAES64");
    EXPECT_EQ(Tables::get_mac_algorithm(41, 9), "VmacAES");
    EXPECT_EQ(Tables::get_mac_algorithm(37, 1), "HmacSHA256");
    EXPECT_EQ(Tables::get_deflate_level(0x0001), -1);
    EXPECT_EQ(Tables::get_deflate_level(0x0400), 9);

    EXPECT_THROW(Tables::get_transformation(1), ZeltIllegalArgumentException);
    EXPECT_THROW(Tables::get_key_length(1), ZeltIllegalArgumentException);
    // Cipher 50 is GCM, which authenticates by itself and has no MAC algorithm to look up.
    EXPECT_THROW(Tables::get_mac_algorithm(50, 7), ZeltIllegalArgumentException);
    for (const std::uint16_t code : std::array<std::uint16_t, 3>{0x0000, 0x0003, 0x0800})
        EXPECT_THROW(Tables::get_deflate_level(code), ZeltIllegalArgumentException);
}

TEST(SecureMessage, IsWhatAnotherLibraryDecryptsAndAuthenticates) {
    // OpenSSL has no VMAC; ours gives the published vectors, keyed here as the peer keys it for each message.
    const struct {
        std::uint8_t cipher;
        const EVP_CIPHER* their_cipher;
        std::uint8_t digest;
        // Null both here and in vmac marks a GCM case, where the tag is part of the payload and
        // the separate MAC is empty.
        const EVP_MD* their_digest;
        const char* vmac = nullptr;
    } cases[] = {{2, EVP_aes_128_cbc(), 4, EVP_md5()},
                 {22, EVP_aes_192_cbc(), 5, EVP_sha1()},
                 {8, EVP_aes_256_cbc(), 6, EVP_sha224()},
                 {37, EVP_aes_128_ctr(), 7, EVP_sha256()},
                 {38, EVP_aes_192_ctr(), 8, EVP_sha384()},
                 {39, EVP_aes_256_ctr(), 9, EVP_sha512()},
                 {25, EVP_aes_128_cbc(), 7, nullptr, "VmacAES"},
                 {43, EVP_aes_256_ctr(), 7, nullptr, "VmacAES"},
                 {45, EVP_aes_128_ctr(), 7, nullptr, "VmacAES64"},
                 {49, EVP_aes_128_gcm(), 7, nullptr},
                 {51, EVP_aes_256_gcm(), 7, nullptr}};
    for (const auto& [cipher, their_cipher, digest, their_digest, vmac] : cases) {
        SCOPED_TRACE(int{cipher});
        KivpMessageEncryptionFilter filter(parameters(cipher, digest));
        const Bytes plain = wire_of(*test::request());
        const auto first = received(seal(filter, test::request()));
        // The second envelope is the one examined, so that its sequence number is 1 and a number
        // left at zero would show.
        const auto second = received(seal(filter, test::request()));
        const ByteView payload = second->get_payload();
        EXPECT_EQ(second->get_secure_sequence(), 1U);
        EXPECT_TRUE(second->is_session_message());
        EXPECT_TRUE(second->get_header().has_encoding_flags(0x40));
        EXPECT_NE(test::to_hex(payload.first(16)), test::to_hex(first->get_payload().first(16)));

        const auto key_length = static_cast<std::uint8_t>(EVP_CIPHER_get_key_length(their_cipher));
        Bytes associated_data;
        Bytes mac;
        // The MAC covers these five bytes and the plain message, not the ciphertext, so a receiver
        // has to decrypt before it can check.
        Bytes input = {0x01, 0x00, 0x00, 0x00, 0x03};
        zelt::append(input, plain);
        if (their_digest) {
            mac.resize(EVP_MD_get_size(their_digest));
            // The MAC key is as long as the cipher's key, whatever the digest: 16 bytes for cipher
            // 37, even with SHA-256.
            HMAC(their_digest, kKeyMaterial.data(), key_length, input.data(), input.size(), mac.data(), nullptr);
        } else if (vmac) {
            const auto ours = zelt::crypto::ZeltMac::get_instance(vmac);
            // VMAC also needs a nonce, and takes the IV of the message.
            ours->init(zelt::crypto::key::ZeltSecretKey(ByteView(kKeyMaterial).first(key_length), "AES"),
                       payload.first(16));
            mac.resize(ours->get_mac_length());
            ours->do_final(input, mac);
        } else {
            // Sixteen bytes: the eight of kContext, the cipher number, the key length, the first
            // two bytes of the IV and four more. Cipher 49 gives 49 and 16 in the middle.
            associated_data = {0x13, 2, 1, 0, 3, 0x6A, 0, 0, cipher, key_length, payload[0], payload[1], 0, 0, 0, 1};
        }
        EXPECT_EQ(decrypt_elsewhere(their_cipher, payload, associated_data), plain);
        EXPECT_EQ(zelt::copy_of(second->get_mac()), mac);
    }
}

TEST(SecureMessage, NeverTakesAnIvTwice) {
    KivpMessageEncryptionFilter encryption(parameters(kGcm));
    KivpMessageDecryptionFilter decryption(parameters(kGcm));
    std::set<std::string> ivs;
    // More than 256 messages, so a counter of a single byte would have come round and repeated an
    // IV.
    for (int i = 0; i < 300; ++i) {
        const Bytes wire = seal(encryption, test::request());
        // insert reports false if the IV was already in the set.
        EXPECT_TRUE(ivs.insert(test::to_hex(received(wire)->get_payload().first(16))).second) << i;
        ASSERT_EQ(open(decryption, wire), wire_of(*test::request())) << i;
    }
}

TEST(SecureMessage, OpensUnderEveryCipherAtEveryPaddingLength) {
    for (const int cipher :
         {2, 4, 8, 21, 22, 23, 25, 26, 27, 29, 30, 31, 37, 38, 39, 41, 42, 43, 45, 46, 47, 49, 50, 51}) {
        KivpMessageEncryptionFilter encryption(parameters(static_cast<std::uint8_t>(cipher)));
        KivpMessageDecryptionFilter decryption(parameters(static_cast<std::uint8_t>(cipher)));
        EXPECT_TRUE(decryption.has_integrity());
        // The longest text comes first, so anything it leaves in the filters' buffers would spoil
        // the short ones after it.
        for (const std::size_t length : {65'535U, 0U, 1U, 2U, 3U, 4U, 5U, 8U, 12U, 15U, 16U, 17U}) {
            const test::Message message = test::text_block(std::string(length, 'x'));
            ASSERT_EQ(open(decryption, seal(encryption, message)), wire_of(*message)) << cipher << ' ' << length;
        }
    }
}

TEST(SecureMessage, NoChangedByteOfPayloadOrMacGetsThrough) {
    const test::CapturedLog quiet;
    for (const std::uint8_t cipher : std::array<std::uint8_t, 5>{kCbc, kCtr, kGcm, 25, 45}) {
        KivpMessageEncryptionFilter encryption(parameters(cipher));
        const Bytes wire = seal(encryption, test::request());
        const auto intact = received(wire);
        // Payload and MAC are the last parts on the wire, so the loop starts at the first byte of
        // the payload and leaves the headers alone.
        for (std::size_t i = wire.size() - intact->get_payload().size() - intact->get_mac().size(); i < wire.size();
             ++i) {
            Bytes changed = wire;
            changed[i] ^= 0x01;
            // A new filter for each byte still expects sequence 0, so the refusal is due to the
            // changed byte and not to the order.
            KivpMessageDecryptionFilter decryption(parameters(cipher));
            EXPECT_THROW(decryption.decrypt_msg(*received(changed)), ZeltException) << int{cipher} << " at " << i;
            // After a refusal no decrypted byte may be left to read.
            EXPECT_FALSE(test::read_from(decryption));
        }
    }
}

TEST(SecureMessage, NamesWhatIsWrongWithIt) {
    const test::CapturedLog log;
    KivpMessageEncryptionFilter encryption(parameters(kCtr));
    KivpMessageDecryptionFilter decryption(parameters(kCtr));
    const auto complaint = [&](const KivpSecureMessage& envelope) {
        return thrown_by<KivpException>([&] { decryption.decrypt_msg(envelope); }).get_message();
    };
    Bytes wire = seal(encryption, test::request());
    open(decryption, wire);
    EXPECT_EQ(log.text(), "");

    // Still numbered 0, which the filter has already taken.
    EXPECT_EQ(complaint(*received(wire)), "The received sequence in secure message is invalid.");
    EXPECT_THAT(log.text(), HasSubstr("SEQ_DUPLICATION : prev(0) == in(0)"));
    // The HMAC-SHA256 at the end takes 32 bytes, so the 33rd from the end is the last byte of the
    // payload.
    wire[wire.size() - 33] ^= 0x80;
    const auto envelope = received(wire);
    // The envelope is a duplicate as well, yet the MAC is what gets reported: it is checked before
    // the sequence.
    EXPECT_EQ(complaint(*envelope), "MAC in secure message is invalid.");
    envelope->set_mac({});
    EXPECT_EQ(complaint(*envelope), "Unexpected MAC data received in decryption filter.");
    // One byte short of an IV. The MAC is still missing too, so the payload's length is checked
    // first.
    envelope->set_payload(Bytes(15));
    EXPECT_EQ(complaint(*envelope), "Unexpected encryption data received in decryption filter.");
}

TEST(SecureMessage, GcmRefusesAReplayAndAnotherChannel) {
    const test::CapturedLog quiet;
    KivpMessageEncryptionFilter encryption(parameters(kGcm));
    KivpMessageDecryptionFilter decryption(parameters(kGcm));
    // Has the same key but no channel context, so its associated data differs and the tag cannot
    // match.
    KivpMessageDecryptionFilter elsewhere({.cipher = kGcm, .key = kKeyMaterial});
    const Bytes wire = seal(encryption, test::request());

    EXPECT_THROW(open(elsewhere, wire), ZeltException);
    open(decryption, wire);
    // The bytes are intact and were accepted a moment ago; only the filter's own count, now one
    // further, makes them fail.
    EXPECT_THROW(open(decryption, wire), ZeltException);
    EXPECT_EQ(decryption.get_mac_name(), "AEAD");
}

TEST(SecureMessage, WithoutAMacStillKeepsItsOrder) {
    const test::CapturedLog log;
    const SecurityParameters unchecked{.cipher = kCbc, .key = kKeyMaterial, .mac_disabled = true};
    KivpMessageEncryptionFilter encryption(unchecked);
    KivpMessageDecryptionFilter decryption(unchecked);
    EXPECT_THAT(log.text(), HasSubstr("Disabling MAC for data integrity checking on this security channel for dec"));
    EXPECT_FALSE(encryption.has_integrity());

    const Bytes first = seal(encryption, test::request());
    EXPECT_TRUE(received(first)->get_mac().empty());
    // This seals number 1 while 0 is still due, so it is refused as out of turn.
    EXPECT_THROW(open(decryption, seal(encryption, test::request())), KivpException);
    // The refusal did not move the expected number, so the first envelope still opens.
    EXPECT_EQ(open(decryption, first), wire_of(*test::request()));
}

TEST(EncryptionFilter, RefusesAShortKeyAnEnvelopeAndAMessageOfAnotherLength) {
    const test::CapturedLog quiet;
    // Cipher 8 is AES-256 and needs 32 bytes of key.
    EXPECT_THROW(KivpMessageEncryptionFilter({.cipher = 8, .key = ByteView(kKeyMaterial).first(31)}),
                 ZeltIllegalArgumentException);

    KivpMessageEncryptionFilter filter(parameters(kCtr));
    // An envelope may not be wrapped in another one.
    EXPECT_THROW(received(seal(filter, test::request()))->write(filter), ZeltIllegalArgumentException);
    for (const std::size_t length : {0U, 200U}) {
        const test::Message stale = test::text_block(std::string(100, 'x'));
        // The length was fixed for 100 characters when the message was prepared. Changing the text
        // without preparing again makes the message write too little or too much.
        message_cast<KivpSingleTextBlockMessage>(*stale).set_text_block_text(Bytes(length));
        EXPECT_THROW(stale->write(filter), zelt::_rt::ZeltStdException);
        // A failed write must not leave a half-made envelope to be taken, and the next pass uses
        // the same filter.
        EXPECT_FALSE(filter.take_secure_msg());
    }
}

}  // namespace
}  // namespace _kiv::proto::msg::filter
