#include <gmock/gmock.h>

#include "crypto/checksum.h"
#include "crypto/hash/hash_factory.h"
#include "crypto/message_digest.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace zelt::security {
namespace {

using namespace test;
using _hash::ZeltHashTransformationFactory;
using util::hash::ZeltChecksum;
using util::hash::ZeltNonCryptographicHash;

template <class Hash>
std::string digest_of(Hash& hash, std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces)
        hash.update(bytes_of(piece));
    Bytes output(100);
    output.resize(hash.digest(output));
    return to_hex(output);
}

TEST(MessageDigest, ComputesTheAlgorithmThatIsNamed) {
    const struct {
        const char* name;
        std::size_t length;
        const char* start_for_abc;
    } cases[] = {
        {"MD2", 16, "da853b0d3f88d99b"},        {"MD4", 16, "a448017aaf21d852"},
        {"md5", 16, "900150983cd24fb0"},        {"SHA-1", 20, "a9993e364706816a"},
        {"SHA-224", 28, "23097d223405d822"},    {"sha-256", 32, "ba7816bf8f01cfea"},
        {"SHA-384", 48, "cb00753f45a35e8b"},    {"SHA-512", 64, "ddaf35a193617aba"},
        {"Tiger", 24, "2aab1484e8c158f2"},      {"whirlpool", 64, "4e2448a4c6f486bb"},
        {"RIPEMD-128", 16, "c14a12199c66e4ba"}, {"RIPEMD-160", 20, "8eb208f7e05d987a"},
        {"RIPEMD-256", 32, "afbd6e228b9d8cbb"}, {"RIPEMD-320", 40, "de4c01b3054f8930"},
    };
    for (const auto& one : cases) {
        const auto digest = ZeltMessageDigest::get_instance(one.name);
        EXPECT_EQ(digest->get_algorithm(), one.name);
        EXPECT_EQ(digest->get_digest_length(), one.length);
        EXPECT_THAT(digest_of(*digest, {"a", {}, "bc"}), testing::StartsWith(one.start_for_abc)) << one.name;
    }
}

TEST(MessageDigest, KeepsTheMessageAfterAShortBufferAndStartsAnewAfterADigest) {
    const auto digest = ZeltMessageDigest::get_instance("MD5");
    digest->update(bytes_of("abandoned"));
    digest->reset();
    digest->update(bytes_of("abc"));
    Bytes short_output(15);
    EXPECT_THROW(digest->digest(short_output), ZeltDigestException);
    EXPECT_EQ(digest_of(*digest, {}), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(digest_of(*digest, {}), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(HashNames, BelongToOneKindEach) {
    for (const char* name : {"CRC32", "XXH-64", "SHA256", "SHA-1 ", ""})
        EXPECT_THROW(ZeltMessageDigest::get_instance(name), ZeltNoSuchAlgorithmException) << name;
    for (const char* name : {"CRC32", "MM-128", "SHA-256"})
        EXPECT_THROW(ZeltNonCryptographicHash::get_instance(name), ZeltNoSuchAlgorithmException) << name;
    EXPECT_THROW(ZeltChecksum::get_instance("XXH-32"), ZeltNoSuchAlgorithmException);
    EXPECT_THROW(ZeltHashTransformationFactory::create_hash("HmacSHA1"), ZeltNoSuchAlgorithmException);
    EXPECT_THROW(ZeltHashTransformationFactory::create_mac("SHA-1"), ZeltNoSuchAlgorithmException);
}

TEST(NonCryptographicHash, XxHashGoesOnAfterADigestUntilItIsReset) {
    const std::pair<const char*, const char*> cases[] = {
        {"XXH-32", "32d153ff"},
        {"xxh-64", "44bc2cf5ad770999"},
        {"XXH-3", "78af5f94892f3950"},
        {"XXH-128", "06b05ab6733a618578af5f94892f3950"},
    };
    for (const auto& [name, expected] : cases) {
        const auto hash = ZeltNonCryptographicHash::get_instance(name);
        digest_of(*hash, {"a"});
        EXPECT_EQ(digest_of(*hash, {"b", {}, "c"}), expected);
        hash->reset();
        EXPECT_EQ(digest_of(*hash, {"abc"}), expected);
    }
}

TEST(NonCryptographicHash, MurmurChainsItsUpdatesThroughTheSeed) {
    const auto hash = ZeltNonCryptographicHash::get_instance("MM-32");
    EXPECT_EQ(digest_of(*hash, {"abc"}), "fa93ddb3");
    EXPECT_EQ(digest_of(*hash, {""}), "d5032995");
    hash->reset();
    EXPECT_EQ(digest_of(*hash, {"a", "bc"}), "cb27f053");

    const auto wide = ZeltHashTransformationFactory::create_hash("mm-128");
    EXPECT_EQ(digest_of(*wide, {"The quick brown fox jumps over the lazy dog"}), "c383152f672ceeec6cf67b5d2c1de9e5");
}

TEST(Checksum, GivesTheStandardValuesAndTellsTheRoomItNeeds) {
    const std::pair<const char*, std::uint32_t> cases[] = {{"crc32", 0x352441C2}, {"ADLER32", 0x024D0127}};
    for (const auto& [name, expected] : cases) {
        const auto checksum = ZeltChecksum::get_instance(name);
        checksum->update(bytes_of("abc"));
        EXPECT_EQ(thrown_by<_rt::ZeltInsufficientBufferException>([&] { checksum->digest({}); }).get_required_size(),
                  4u);
        EXPECT_EQ(checksum->get_value(), expected);
    }
    EXPECT_THROW(ZeltNonCryptographicHash::get_instance("XXH-3")->digest({}), _rt::ZeltInsufficientBufferException);
}

}  // namespace
}  // namespace zelt::security
