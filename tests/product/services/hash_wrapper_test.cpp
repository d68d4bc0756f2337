#include "product/services/util/hash_wrapper.h"

#include <gtest/gtest.h>

#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace {

using _kiv::util::KivuHashWrapper;
using zelt::security::ZeltMessageDigest;
using zelt::util::hash::ZeltChecksum;
using zelt::util::hash::ZeltNonCryptographicHash;

std::string hash_of(KivuHashWrapper& hash, std::string_view text) {
    zelt::Bytes digest(hash.get_length());
    hash.update(zelt::bytes_of(text));
    digest.resize(hash.digest(digest));
    return test::to_hex(digest);
}

TEST(HashWrapper, ACloneHasTheAlgorithmButNotTheInput) {
    const auto fresh_clone = [](std::unique_ptr<KivuHashWrapper::Engine> engine) {
        KivuHashWrapper original(std::move(engine));
        original.update(zelt::bytes_of("earlier input"));
        return original.clone();
    };
    EXPECT_EQ(hash_of(*fresh_clone(ZeltChecksum::get_instance("CRC32")), "123456789"), "cbf43926");
    EXPECT_EQ(hash_of(*fresh_clone(ZeltMessageDigest::get_instance("SHA-256")), "abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    KivuHashWrapper unused(ZeltNonCryptographicHash::get_instance("XXH-64"));
    EXPECT_EQ(hash_of(*fresh_clone(ZeltNonCryptographicHash::get_instance("XXH-64")), "abc"), hash_of(unused, "abc"));
}

TEST(HashWrapper, RefusesAShortBufferAndAMissingEngine) {
    KivuHashWrapper hash(ZeltChecksum::get_instance("Adler32"));
    zelt::Bytes three(3);
    EXPECT_EQ(
        test::thrown_by<zelt::_rt::ZeltInsufficientBufferException>([&] { hash.digest(three); }).get_required_size(),
        4U);
    hash.release();
    EXPECT_THROW(hash.reset(), zelt::_rt::ZeltStdException);
}

}  // namespace
