/*
 * Checks the digest and random helpers of KivsUtility and what KivsKeyPEM keeps after it is
 * cleared.
 */
#include "auth/stores/utility.h"

#include <gmock/gmock.h>

#include "auth/stores/key_pem.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace _kiv::security {
namespace {

using zelt::Bytes;
using zelt::bytes_of;

TEST(SecurityUtility, DigestsRangesAsOne) {
    // The published SHA-256 of "abc". The empty range in the middle must add nothing, and the
    // returned length cuts the 40-byte buffer to 32.
    Bytes expected = test::from_hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Bytes output(40);
    output.resize(KivsUtility::digest("SHA-256", {bytes_of("a"), {}, bytes_of("bc")}, output));
    EXPECT_EQ(output, expected);
    EXPECT_TRUE(KivsUtility::verify_digest("sha-256", {bytes_of("abc")}, expected));
    EXPECT_FALSE(KivsUtility::verify_digest("SHA-256", {bytes_of("abd")}, expected));

    // With 31 bytes left, the value no longer verifies, so a matching prefix is not enough. It
    // then serves as a buffer that is one byte too short.
    expected.pop_back();
    EXPECT_FALSE(KivsUtility::verify_digest("SHA-256", {bytes_of("abc")}, expected));
    const auto into_short_buffer = [&] { KivsUtility::digest("SHA-256", {bytes_of("abc")}, expected); };
    EXPECT_EQ(test::thrown_by<zelt::_rt::ZeltInsufficientBufferException>(into_short_buffer).get_required_size(), 32U);
    EXPECT_THROW(KivsUtility::digest("SHA-0", {bytes_of("abc")}), zelt::_rt::ZeltRuntimeException);
}

TEST(SecurityUtility, FillsWholeWordsWithRandomBytes) {
    Bytes first(16), second(16), odd(6);
    KivsUtility::generate_random_bytes(first);
    KivsUtility::generate_random_bytes(second);
    EXPECT_NE(first, second);
    // Six bytes are not a whole number of words. The call is refused before anything is written,
    // so the buffer is still zero.
    EXPECT_THROW(KivsUtility::generate_random_bytes(odd), zelt::_rt::ZeltIllegalArgumentException);
    EXPECT_EQ(odd, Bytes(6));
}

TEST(KeyPem, ClearingForgetsTheKindAndKeepsTheData) {
    KivsKeyPEM key("RSA", bytes_of("data"));
    EXPECT_TRUE(key.is_kind("rsa"));
    key.clear();
    EXPECT_FALSE(key.is_kind("rsa"));
    // The length drops to zero while get_data still returns the bytes, so clearing must not be
    // taken for erasing.
    EXPECT_EQ(key.get_length(), 0U);
    EXPECT_EQ(zelt::text_of(key.get_data()), "data");
}

}  // namespace
}  // namespace _kiv::security
