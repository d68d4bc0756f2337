/*
 * Drives the ciphers through their common interface: get_instance picks one by a transformation
 * text, init sets mode, key and IV, update takes pieces, and do_final ends the message. A cipher
 * is started again by init for each message, and nothing of an abandoned or refused start may show
 * in the next. Results are held against published vectors, a fresh cipher, or the openssl program.
 * Refusals are checked by exception type, and by message where several causes share one type.
 */
#include "crypto/cipher.h"

#include <gmock/gmock.h>

#include "tests/crypto/fixtures.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace zelt::crypto {
namespace {

using namespace test;
using _rt::ZeltIllegalArgumentException;
using _rt::ZeltIllegalStateException;
using _rt::ZeltStdException;
using security::ZeltInvalidKeyException;
using testing::Each;
using testing::StartsWith;
using enum CipherMode;

const auto kKey = secret_key(counting(16));
const Bytes kIv = counting(16, 0x10);
const Bytes kAssociated = counting(16, 0x20);
// Five bytes of encrypted "hello" followed by the tag of 16 bytes; the Gcm tests cut it at that
// point.
const Bytes kSealedHello = from_hex("adfb9bda12 ac75c9ecbb9b309b5420f5ce678eaa4b");

/// One whole message, fed `piece` bytes at a time.
Bytes transform(ZeltCipher& cipher, ByteView input, std::size_t piece = SIZE_MAX) {
    // The spare 256 bytes hold what a cipher may add: a block of padding, a tag, or a whole RSA
    // block for a short message.
    Bytes output(input.size() + 256);
    std::size_t written = 0;
    // The loop stops while at least one byte is left of a message that had any, so do_final gets
    // the last piece. With the default size everything goes to do_final and update is not called.
    for (; input.size() > piece; input = input.subspan(piece))
        written += cipher.update(input.first(piece), MutableByteView(output).subspan(written));
    output.resize(written + cipher.do_final(input, MutableByteView(output).subspan(written)));
    return output;
}

// Case is ignored, empty parts are skipped, and whatever follows the third part is dropped. The
// name reported is the cipher's own spelling, so "desede" comes back as DES-EDE3.
TEST(Cipher, ReadsTransformationTextsLeniently) {
    EXPECT_EQ(ZeltCipher::get_instance("aes/gcm/nopadding")->get_algorithm(), "AES/GCM/NoPadding");
    EXPECT_EQ(ZeltCipher::get_instance("/AES//CBC///pkcs5padding/extra")->get_algorithm(), "AES/CBC/PKCS5Padding");
    EXPECT_EQ(ZeltCipher::get_instance("desede/ECB/NoPadding")->get_algorithm(), "DES-EDE3/ECB/NoPadding");
    EXPECT_EQ(ZeltCipher::get_instance("des/ctr/NoPadding")->get_algorithm(), "DES/CTR/NoPadding");
    EXPECT_EQ(ZeltCipher::get_instance("BLOWFISH/cbc/NoPadding")->get_algorithm(), "Blowfish/CBC/NoPadding");
    EXPECT_EQ(ZeltCipher::get_instance("rsa/ecb/pkcs1padding")->get_algorithm(), "RSA/ECB/PKCS1Padding");
}

TEST(Cipher, NamesTheFirstPartThatItDoesNotSupport) {
    const std::string algorithm = "The given algorithm is not supported.";
    const std::string mode = "The given mode is not supported.";
    const std::string padding = "The given padding is not supported.";
    const std::string stream_padding = "The given padding rather than NoPadding is not supported ont CTR mode.";
    // Algorithm, mode and padding are judged in this order, and a part left out counts as
    // unsupported. DES-EDE3 is a name that is reported but not accepted. The third text has 17 +
    // 239 = 256 characters and is refused for its length, since extra slashes alone do no harm.
    const std::pair<std::string, std::string> cases[] = {
        {"", algorithm},
        {"DES-EDE3/CBC/NoPadding", algorithm},
        {"AES/CBC/NoPadding" + std::string(239, '/'), algorithm},
        {"AES", mode},
        {"Blowfish/GCM/NoPadding", mode},
        {"RSA/CBC/NoPadding", mode},
        {"AES/CBC", padding},
        {"RSA/ECB/NoPadding", padding},
        {"AES/CTR/PKCS5Padding", stream_padding},
        {"AES/GCM/PKCS5Padding", stream_padding},
    };
    for (const auto& one : cases) {
        const auto error =
            thrown_by<security::ZeltGeneralSecurityException>([&] { ZeltCipher::get_instance(one.first); });
        EXPECT_EQ(error.get_message(), one.second) << one.first;
    }
}

TEST(Cipher, GivesThePublishedVectors) {
    const char* aes_key = "2b3f4c92420bce57e3989dce43c2c7c5";
    const char* aes_block = "6bc1bee22e409f96e93d7e117393172a";
    const struct {
        const char *transformation, *key, *iv, *plain, *sealed;
    } cases[] = {
        // SP 800-38A.
        {"AES/ECB/NoPadding", aes_key, "", aes_block, "3aacfe979310d85510e0d59509aa53e9"},
        {"AES/CBC/NoPadding", aes_key, "009e604a6e419cd6a010ed980eea3d8a", aes_block,
         "7649abac8119b246cee98e9b12e9197d"},
        {"AES/CTR/NoPadding", aes_key, "f0fbc4e6cc98292e97520c3d294b5ac9", aes_block,
         "874d6191b620e3261bef6864990db6ce"},
        // FIPS 81, SP 800-67, and the first vector of Blowfish.
        {"DES/CBC/NoPadding", "0123456789abcdef", "1234567890abcdef", "4e6f772069732074", "e5c7cdde872bf27c"},
        {"DESede/ECB/NoPadding", "0123456789abcdef 23456789abcdef01 456789abcdef0123", "", "5468652071756663",
         "a826fd8ce53b855f"},
        {"Blowfish/CTR/NoPadding", "0000000000000000", "0000000000000000", "0000000000", "4ef9974561"},
        {"AES/CBC/PKCS5Padding", "009e604a6e419cd6a010ed980eea3d8a", "101112131415161718191a1b1c1d1e1f",
         "61616161616161616161616161616161", "b814ee4193ecd6d991510e3ea6e441191802fcde77061f95e0bb65269e940464"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.transformation);
        const auto cipher = ZeltCipher::get_instance(one.transformation);
        // 100 exceeds every message here, so do_final does all the work. 3 divides neither 8 nor
        // 16, so pieces cross the block borders and the cipher has to collect them.
        for (const std::size_t piece : {100, 3}) {
            cipher->init(ENCRYPT_MODE, secret_key(from_hex(one.key)), from_hex(one.iv));
            EXPECT_EQ(to_hex(transform(*cipher, from_hex(one.plain), piece)), one.sealed);
            // The same object goes back to decrypting without being created anew. In the last case
            // 16 bytes of plain text give 32, as full blocks still get a whole block of padding.
            cipher->init(DECRYPT_MODE, secret_key(from_hex(one.key)), from_hex(one.iv));
            EXPECT_EQ(to_hex(transform(*cipher, from_hex(one.sealed), piece)), one.plain);
        }
    }
}

TEST(Cipher, CarriesNothingFromOneInitialisationToTheNext) {
    const Bytes message = counting(5000);
    for (const char* name : {"AES/CBC/PKCS5Padding", "AES/CTR/NoPadding", "AES/GCM/NoPadding"}) {
        const auto reused = ZeltCipher::get_instance(name);
        for (std::uint8_t round = 0; round < 6; ++round) {
            // Rounds 0 to 2 share one key and rounds 3 to 5 another, while the IV changes each
            // time. This covers a new IV under an old key as well as a new key.
            const auto key = secret_key(counting(32, round / 3));
            const Bytes iv = counting(16, round);
            const auto fresh = ZeltCipher::get_instance(name);
            fresh->init(ENCRYPT_MODE, key, iv);
            const Bytes sealed = transform(*fresh, message);

            for (const CipherMode mode : {ENCRYPT_MODE, DECRYPT_MODE}) {
                reused->init(mode, key, kIv);
                // 37 bytes are two blocks and 5 bytes. With no room for output, both finished
                // blocks and a partial one are waiting when the next init comes, and it has to
                // discard them.
                reused->update(counting(37), {});
                reused->init(mode, key, iv);
                // In pieces of 999 the message takes five updates and leaves 5 bytes for do_final;
                // no piece ends on a block border except by chance of the total.
                EXPECT_EQ(transform(*reused, mode == ENCRYPT_MODE ? message : sealed, 999),
                          mode == ENCRYPT_MODE ? sealed : message)
                    << name;
            }
        }
    }
}

TEST(Cipher, GivesTheSameBytesInPlaceApartAndInPieces) {
    // Six blocks and 4 bytes, so a partial block at the end is covered too.
    const Bytes message = counting(100);
    // In place, one byte apart, and just more than one block apart.
    const Bytes shifted_by = {0, 1, 17};
    for (const char* name : {"AES/CTR/NoPadding", "AES/GCM/NoPadding"}) {
        SCOPED_TRACE(name);
        const auto cipher = ZeltCipher::get_instance(name);
        cipher->init(ENCRYPT_MODE, kKey, kIv);
        const Bytes sealed = transform(*cipher, message, 7);
        for (const CipherMode mode : {ENCRYPT_MODE, DECRYPT_MODE}) {
            const Bytes& input = mode == ENCRYPT_MODE ? message : sealed;
            const Bytes& expected = mode == ENCRYPT_MODE ? sealed : message;
            cipher->init(mode, kKey, kIv);
            EXPECT_EQ(transform(*cipher, input), expected);
            // The output starts where the input does, or overlaps it from behind.
            for (const std::uint8_t shift : shifted_by) {
                // The 16 bytes at the end make room for the tag when GCM encrypts. Output starts
                // at the front of the buffer, so writing must not overtake the input that is still
                // to be read.
                Bytes buffer(shift + input.size() + 16);
                std::ranges::copy(input, buffer.begin() + shift);
                cipher->init(mode, kKey, kIv);
                const std::size_t length =
                    cipher->do_final(ByteView(buffer).subspan(shift, input.size()), MutableByteView(buffer));
                buffer.resize(length);
                EXPECT_EQ(buffer, expected) << int{shift};
            }
        }
    }
}

TEST(Cipher, KeepsNothingOfAKeyThatItRefused) {
    const Bytes message = counting(48);
    for (const char* name : {"AES/CBC/NoPadding", "AES/GCM/NoPadding"}) {
        const auto reused = ZeltCipher::get_instance(name);
        // The third round returns to the first key, so a cipher that remembers keys has to notice
        // the changes in between.
        for (const Bytes& key : {counting(16), Bytes(16), counting(16)}) {
            const auto fresh = ZeltCipher::get_instance(name);
            fresh->init(ENCRYPT_MODE, secret_key(key), kIv);
            // AES keys have 16, 24 or 32 bytes, so 20 is refused. The valid init after it must
            // work as on a cipher that never saw the bad key.
            EXPECT_THROW(reused->init(ENCRYPT_MODE, secret_key(counting(20)), kIv), ZeltInvalidKeyException);
            reused->init(ENCRYPT_MODE, secret_key(key), kIv);
            EXPECT_EQ(transform(*reused, message), transform(*fresh, message)) << name;
        }
    }
}

TEST(Cipher, KeepsOutputThatFindsNoRoomAndCountsItAsPending) {
    const auto cipher = ZeltCipher::get_instance("AES/CBC/PKCS5Padding");
    cipher->init(ENCRYPT_MODE, kKey, kIv);
    EXPECT_EQ(cipher->get_output_size(0), 0u);
    // The size for 16 bytes leaves out the padding block that do_final would add.
    EXPECT_EQ(cipher->get_output_size(16), 16u);

    Bytes output(32, 'a');
    // The finished block finds no room, so update reports 0 bytes and keeps it. One further byte
    // then makes 17, which rounds up to two blocks.
    EXPECT_EQ(cipher->update(ByteView(output).first(16), {}), 0u);
    EXPECT_EQ(cipher->get_output_size(1), 32u);
    // 15 bytes cannot take the waiting block. The refusal loses nothing: the next call delivers 16
    // bytes of data and 16 of padding.
    EXPECT_THROW(cipher->do_final({}, MutableByteView(output).first(15)), ZeltShortBufferException);
    EXPECT_EQ(cipher->do_final({}, output), 32u);

    cipher->init(DECRYPT_MODE, kKey, kIv);
    // Two blocks go in and one comes out, because the last block is held back until it is known to
    // hold the padding. Here it is nothing but padding, so do_final adds 0 bytes.
    EXPECT_EQ(cipher->update(output, output), 16u);
    EXPECT_EQ(text_of(output).substr(0, 16), std::string(16, 'a'));
    EXPECT_EQ(cipher->do_final({}, output), 0u);

    cipher->init(ENCRYPT_MODE, kKey, kIv);
    // The waiting data fit exactly, but the padding makes 32 bytes, and this shortage is reported
    // in another way than the one above.
    Bytes no_room_for_padding(16);
    EXPECT_EQ(thrown_by([&] { cipher->do_final(counting(16), no_room_for_padding); }).get_message(),
              "Unexpected maximum retrievable length.");
}

TEST(Cipher, ReportsBadPaddingAndPartialBlocks) {
    const auto cipher = ZeltCipher::get_instance("AES/CBC/PKCS5Padding");
    // 15 and 17 bytes end in a partial block, 16 are a whole block with bad padding, and 0 leave
    // no block to take padding from.
    for (const std::size_t size : {0, 15, 16, 17}) {
        cipher->init(DECRYPT_MODE, kKey, kIv);
        EXPECT_THAT(thrown_by<ZeltStdException>([&] { transform(*cipher, counting(size)); }).get_message(),
                    StartsWith("CryptoPP::Exception INVALID_DATA_FORMAT "));
    }
}

TEST(Cipher, RefusesUnfitArgumentsAndEarlyUse) {
    const auto cipher = ZeltCipher::get_instance("AES/CBC/NoPadding");
    // Returns the message, because several of these refusals would look alike by type.
    const auto refusal = [&](CipherMode mode, const security::key::ZeltKey& key, ByteView iv) {
        return thrown_by([&] { cipher->init(mode, key, iv); }).get_message();
    };
    EXPECT_EQ(refusal(ENCRYPT_MODE, kKey, counting(15)), "Invalid IV vector size (not 16 in bytes).");
    // The right number of bytes is not enough: the key object itself has to be one for symmetric
    // ciphers.
    EXPECT_EQ(refusal(ENCRYPT_MODE, {counting(16), "AES"}, kIv), "The given key object is not for symmetric cipher.");
    EXPECT_EQ(refusal(CipherMode{3}, kKey, kIv), "Unknown mode for block cipher.");
    // The size 20 comes twice, since a refused key must not count as known and pass the second
    // time.
    for (const std::size_t size : {0, 20, 20})
        EXPECT_THROW(cipher->init(ENCRYPT_MODE, secret_key(counting(size)), kIv), ZeltInvalidKeyException);
    EXPECT_THROW(cipher->init_with_params(ENCRYPT_MODE, kKey, kIv, {}), _rt::ZeltUnsupportedOperationException);
    // None of the calls to init above succeeded, so the cipher still has nothing to work with.
    EXPECT_EQ(thrown_by([&] { cipher->update(kIv, {}); }).get_message(), "Cipher filter is not initialized.");

    Bytes iv(16);
    // The IV is stored even though the key that came with it was refused.
    cipher->get_iv(iv);
    EXPECT_EQ(iv, kIv);
    EXPECT_THAT(thrown_by<ZeltShortBufferException>([&] { cipher->get_iv(MutableByteView(iv).first(15)); }).what(),
                StartsWith("zelt::io::ZeltShortBufferException @ zelt::crypto::_filter::impl::ZeltCBC_AESFilter:"));

    EXPECT_EQ(
        thrown_by([&] { ZeltCipher::get_instance("AES/ECB/NoPadding")->init(ENCRYPT_MODE, kKey, kIv); }).get_message(),
        "ECB dose not use IV.");
    // 12 bytes are common for GCM elsewhere, but this cipher does not take them.
    EXPECT_THROW(ZeltCipher::get_instance("AES/GCM/NoPadding")->init(ENCRYPT_MODE, kKey, counting(12)),
                 ZeltIllegalArgumentException);
    // A cipher made without get_instance has no algorithm behind it.
    EXPECT_THROW(ZeltCipher().get_block_size(), ZeltIllegalStateException);
}

TEST(Gcm, AppendsATagThatCoversTheAssociatedData) {
    const auto cipher = ZeltCipher::get_instance("AES/GCM/NoPadding");
    EXPECT_TRUE(cipher->is_aead());
    // The sealed message has 21 bytes, so pieces of 7 and 1 split the tag. While decrypting, the
    // cipher must hold back the latest 16 bytes, as they may turn out to be the tag.
    for (const std::size_t piece : {100, 7, 1}) {
        cipher->init_with_params(ENCRYPT_MODE, kKey, kIv, kAssociated);
        EXPECT_EQ(transform(*cipher, bytes_of("hello"), piece), kSealedHello);
        cipher->init_with_params(DECRYPT_MODE, kKey, kIv, kAssociated);
        EXPECT_EQ(text_of(transform(*cipher, kSealedHello, piece)), "hello");
    }

    cipher->init_with_params(ENCRYPT_MODE, kKey, kIv, kAssociated);
    // An empty message still gives a tag, which here vouches for the associated data alone.
    const Bytes tag_alone = transform(*cipher, {});
    EXPECT_EQ(to_hex(tag_alone), "789165fd894afc06efc20b43f91a32fb");
    cipher->init_with_params(DECRYPT_MODE, kKey, kIv, kAssociated);
    EXPECT_EQ(transform(*cipher, tag_alone), Bytes());

    // The tag may also be handed over at init. The input is then the 5 encrypted bytes only, and
    // none of them may be taken for a tag.
    cipher->init_with_params(DECRYPT_MODE, kKey, kIv, kAssociated, ByteView(kSealedHello).last(16));
    EXPECT_EQ(text_of(transform(*cipher, ByteView(kSealedHello).first(5))), "hello");
}

TEST(Gcm, RefusesEveryAlteredOrShortenedMessage) {
    const auto cipher = ZeltCipher::get_instance("AES/GCM/NoPadding");
    // Whole, the cipher takes the message itself; in pieces, a library filter does. Both refuse it alike.
    const auto refusal = [&](ByteView sealed, ByteView associated, ByteView tag = {}) {
        std::string complaints[2];
        // SIZE_MAX sends the message whole to do_final, and 4 sends it through update first.
        for (int i = 0; const std::size_t piece : {SIZE_MAX, std::size_t{4}}) {
            cipher->init_with_params(DECRYPT_MODE, kKey, kIv, associated, tag);
            complaints[i++] = thrown_by([&] { transform(*cipher, sealed, piece); }).get_message();
        }
        EXPECT_EQ(complaints[0], complaints[1]);
        return complaints[0];
    };
    const auto forged = StartsWith("CryptoPP::Exception DATA_INTEGRITY_CHECK_FAILED ");

    for (std::size_t at = 0; at < kSealedHello.size(); ++at) {
        Bytes altered = kSealedHello;
        // One bit is changed at each position in turn, in the encrypted bytes 0 to 4 and in the
        // tag from 5 to 20.
        altered[at] ^= 1;
        EXPECT_THAT(refusal(altered, kAssociated), forged);

        const ByteView shortened = ByteView(kSealedHello).first(at);
        EXPECT_THAT(refusal(shortened, {}), forged);
        // Fewer than 16 bytes cannot contain a tag, and with associated data this gets a message
        // of its own. From 16 on the last bytes are taken as the tag, which then does not match.
        if (at < 16)
            EXPECT_EQ(refusal(shortened, kAssociated), "Invalid length of authentication tag data is input.");
        else
            EXPECT_THAT(refusal(shortened, kAssociated), forged);
    }
    EXPECT_THAT(refusal(kSealedHello, counting(16)), forged);
    EXPECT_THAT(refusal(bytes_of("hello"), kAssociated, counting(16)), forged);
    // A tag of one byte has to fail as well, and not be compared by its first byte alone.
    EXPECT_THAT(refusal({}, kAssociated, counting(1)), forged);

    // What a forged message decrypts to is not left in the output.
    Bytes altered = kSealedHello;
    altered.back() ^= 1;
    // Filled with 0xAA, so zeros found afterwards must have been written by the failed call.
    Bytes output(altered.size(), 0xAA);
    cipher->init_with_params(DECRYPT_MODE, kKey, kIv, kAssociated);
    EXPECT_THROW(cipher->do_final(altered, output), ZeltStdException);
    EXPECT_THAT(ByteView(output).first(5), Each(0));

    // A forged message does not spoil the cipher: after a new init it opens the genuine one.
    cipher->init_with_params(DECRYPT_MODE, kKey, kIv, kAssociated);
    EXPECT_EQ(text_of(transform(*cipher, kSealedHello)), "hello");
}

TEST(RsaCipher, ExchangesMessagesWithOpenssl) {
    const OpensslKey key;
    const auto cipher = ZeltCipher::get_instance("RSA/ECB/PKCS1Padding");
    // PKCS #1 padding takes at least 11 bytes of the block, and 256 - 11 = 245.
    const Bytes longest = counting(245);

    cipher->init(ENCRYPT_MODE, key.public_key());
    EXPECT_EQ(cipher->get_block_size(), 245u);
    EXPECT_EQ(cipher->get_output_size(1), 256u);
    // Pieces of 100, 100 and 45 bytes have to be gathered into one block, since RSA cannot encrypt
    // them one by one.
    const Bytes sealed = transform(*cipher, longest, 100);
    key.dir().write("sealed", text_of(sealed));
    EXPECT_EQ(key.run("openssl pkeyutl -decrypt -inkey key.pem -in sealed"), text_of(longest));

    // A private key serves for encryption too, by its public part: the private key can open the
    // result below.
    cipher->init(ENCRYPT_MODE, key.private_key());
    const Bytes sealed_again = transform(*cipher, longest);
    // The padding contains random bytes, so the same message is never expected to give the same
    // block twice.
    EXPECT_NE(sealed_again, sealed);
    cipher->init(DECRYPT_MODE, key.private_key());
    EXPECT_EQ(transform(*cipher, sealed_again), longest);

    cipher->init(DECRYPT_MODE, key.private_key());
    // The other direction, with openssl encrypting and the cipher decrypting.
    EXPECT_EQ(text_of(transform(*cipher, bytes_of(key.run("printf hello | openssl pkeyutl -encrypt -inkey key.pem")))),
              "hello");
}

TEST(RsaCipher, RefusesUnfitKeysAndMessages) {
    const OpensslKey key;
    const auto cipher = ZeltCipher::get_instance("RSA/ECB/PKCS1Padding");
    EXPECT_THROW(cipher->init(ENCRYPT_MODE, key.public_key(), kIv), ZeltIllegalArgumentException);
    // Decryption needs the private key; a public one is refused at init and not at the first
    // message.
    EXPECT_THROW(cipher->init(DECRYPT_MODE, key.public_key()), ZeltInvalidKeyException);
    EXPECT_THROW(cipher->init(ENCRYPT_MODE, security::key::ZeltRSAPublicKey()), ZeltInvalidKeyException);
    const Bytes der = copy_of(key.public_key().get_encoded());
    // The encoded key is cut after 0, 7, 14 bytes and so on. Each stump has to end in the key
    // exception, not in an error of the parser beneath it.
    for (std::size_t size = 0; size < der.size(); size += 7)
        EXPECT_THROW(cipher->init(ENCRYPT_MODE, security::key::ZeltPublicKey(ByteView(der).first(size), "RSA")),
                     ZeltInvalidKeyException);
    // The block size depends on the key, and no key has been accepted so far.
    EXPECT_THROW(cipher->get_block_size(), ZeltIllegalStateException);

    cipher->init(ENCRYPT_MODE, key.public_key());
    // One byte more than the longest message.
    EXPECT_THROW(transform(*cipher, counting(246)), ZeltStdException);
    // 0, 255 and 257 bytes have the wrong length. The two of 256 bytes fit by length but not by
    // content; the one of 0xff bytes is larger than the modulus.
    for (const Bytes& garbage : {Bytes(), Bytes(255, 1), Bytes(256, 0), Bytes(256, 0xff), Bytes(257, 1)}) {
        cipher->init(DECRYPT_MODE, key.private_key());
        EXPECT_THROW(transform(*cipher, garbage), ZeltStdException) << garbage.size();
    }
}

}  // namespace
}  // namespace zelt::crypto
