/*
 * Stretches a pass phrase into a key of any size, much as PBKDF2 does but with a variant of bcrypt
 * as its costly function. bcrypt_pbkdf digests the pass phrase once and has derive_block make
 * 32-byte blocks, each the XOR of a series of bcrypt_hash results in which every salt is the
 * digest of the result before. Byte orders and the order of steps are part of the function: a
 * change to either yields other keys.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

#include "pki/keyfile/pi_digits.h"
#include "pki/keyfile/primitives.h"

namespace zelt::security::_pki {

namespace {

constexpr std::string_view kPlainText = "OxychromaticBlowfishSwatDynamite";
// 32 bytes, which are four Blowfish blocks of 8.
constexpr std::size_t kHashSize = kPlainText.size();
constexpr int kRepetitions = 64;

/// Big-endian words from bytes that start over at their end. The number of bytes is a multiple of 4.
class WordCycle {
public:
    explicit WordCycle(ByteView bytes) : bytes_(bytes) {}

    std::uint32_t next() {
        // The return to the start is made before a read, not after one. An empty view has no word
        // to give, so next must not be called on it.
        if (position_ == bytes_.size())
            position_ = 0;
        return load_big_endian<std::uint32_t>(&bytes_[std::exchange(position_, position_ + 4)]);
    }

private:
    ByteView bytes_;
    std::size_t position_ = 0;
};

/// Blowfish with the expensive key schedule of Provos and Mazieres, "A Future-Adaptable Password Scheme".
class Blowfish {
public:
    // The state derives from the pass phrase. explicit_bzero is used because a plain memset before
    // the end of an object's life may be optimized away.
    ~Blowfish() { explicit_bzero(state_.data(), sizeof state_); }

    void expand_key(ByteView key, ByteView salt = {}) {
        WordCycle key_words(key);
        // A key of 64 bytes has 16 words, so the last two of the 18 subkeys take its first two
        // words again.
        for (std::size_t i = 0; i < kSubkeys; ++i)
            state_[i] ^= key_words.next();

        WordCycle salt_words(salt);
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        // Each pair is encrypted with the state as replaced so far, and left and right carry over
        // to the next pair, so the steps cannot be reordered or run in parallel.
        for (std::size_t i = 0; i < state_.size(); i += 2) {
            if (!salt.empty()) {
                left ^= salt_words.next();
                right ^= salt_words.next();
            }
            encrypt(left, right);
            state_[i] = left;
            state_[i + 1] = right;
        }
    }

    void encrypt(std::uint32_t& left, std::uint32_t& right) const {
        const std::uint32_t* subkeys = state_.data();
        // Four boxes of 256 words follow the 18 subkeys, so the highest index in use is 18 + 0x3ff
        // = 1041.
        const std::uint32_t* boxes = subkeys + kSubkeys;
        std::uint32_t a = left ^ subkeys[0];
        std::uint32_t b = right;
        // Two of the 16 rounds are done per pass, which saves swapping the halves. Subkeys 1 to 16
        // are used here, 0 before and 17 after, and the halves are stored crosswise at the end.
        for (std::size_t round = 1; round < kSubkeys - 1; round += 2) {
            b ^= substitute(boxes, a) ^ subkeys[round];
            a ^= substitute(boxes, b) ^ subkeys[round + 1];
        }
        left = b ^ subkeys[kSubkeys - 1];
        right = a;
    }

private:
    static constexpr std::size_t kSubkeys = 18;

    static std::uint32_t substitute(const std::uint32_t* boxes, std::uint32_t x) {
        return ((boxes[x >> 24] + boxes[0x100 + (x >> 16 & 0xff)]) ^ boxes[0x200 + (x >> 8 & 0xff)]) +
               boxes[0x300 + (x & 0xff)];
    }

    std::array<std::uint32_t, kPiDigits.size()> state_ = kPiDigits;
};

SecretBytes bcrypt_hash(ByteView key, ByteView salt) {
    Blowfish cipher;
    cipher.expand_key(key, salt);
    for (int i = 0; i < kRepetitions; ++i) {
        cipher.expand_key(salt);
        cipher.expand_key(key);
    }

    SecretBytes hash(kHashSize);
    WordCycle words(bytes_of(kPlainText));
    for (std::size_t at = 0; at < kHashSize; at += 8) {
        std::uint32_t left = words.next();
        std::uint32_t right = words.next();
        for (int i = 0; i < kRepetitions; ++i)
            cipher.encrypt(left, right);
        // The words were read as big-endian but are stored as little-endian.
        store_little_endian(&hash[at], left);
        store_little_endian(&hash[at + 4], right);
    }
    return hash;
}

SecretBytes derive_block(ByteView key, ByteView salt, std::uint32_t rounds, std::uint32_t number) {
    std::array<std::uint8_t, sizeof number> counter;
    store_big_endian(counter.data(), number);

    SecretBytes hash = bcrypt_hash(key, digest_of(EVP_sha512(), {salt, counter}));
    SecretBytes block = hash;
    // The hash above is the first round, so the count starts at 1, and rounds of 0 gives the same
    // as 1.
    for (std::uint32_t round = 1; round < rounds; ++round) {
        hash = bcrypt_hash(key, digest_of(EVP_sha512(), {hash}));
        std::ranges::transform(block, hash, block.begin(), std::bit_xor<std::uint8_t>());
    }
    return block;
}

}  // namespace

SecretBytes bcrypt_pbkdf(ByteView pass_phrase, ByteView salt, std::uint32_t rounds, std::size_t size) {
    const SecretBytes key = digest_of(EVP_sha512(), {pass_phrase});
    // Rounded up: 48 bytes need (48 + 31) / 32 = 2 blocks.
    const std::size_t blocks = (size + kHashSize - 1) / kHashSize;

    // Unlike those of PBKDF2 the blocks are interleaved, so that no part of the result comes cheaper than the whole.
    SecretBytes result(size);
    for (std::uint32_t index = 0; index < blocks; ++index) {
        const SecretBytes block = derive_block(key, salt, rounds, index + 1);
        // For 48 bytes, block 0 fills the even positions and block 1 the odd ones, each with its
        // first 24 bytes; position 47 takes byte 47 / 2 = 23 of block 1.
        for (std::size_t at = index; at < size; at += blocks)
            result[at] = block[at / blocks];
    }
    return result;
}

}  // namespace zelt::security::_pki
