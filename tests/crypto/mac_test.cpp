#include "crypto/mac.h"

#include <gmock/gmock.h>

#include "crypto/hash/hash_factory.h"
#include "tests/crypto/fixtures.h"
#include "tests/support/hex.h"

namespace zelt::crypto {
namespace {

using namespace test;

std::string mac_of(ZeltMac& mac, std::string_view message) {
    Bytes output(mac.get_mac_length());
    mac.update(bytes_of(message.substr(0, 2)));
    EXPECT_EQ(mac.do_final(bytes_of(message.substr(2)), output), output.size());
    return to_hex(output);
}

TEST(Hmac, GivesThePublishedVectorsMessageAfterMessageAndIgnoresAnIv) {
    const std::string_view message = "what do ya want for nothing?";
    // RFC 2202 and RFC 4231.
    const std::pair<const char*, const char*> cases[] = {
        {"HmacMD5", "750c783e6ab0b503eaa86e310a5db738"},
        {"hmacsha1", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"HmacSHA256", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    };
    for (const auto& [name, expected] : cases)
        for (const bool use_engine : {false, true}) {
            const auto mac = ZeltMac::get_instance(name, use_engine);
            mac->init(secret_key(bytes_of("Jefe")), counting(16));
            EXPECT_EQ(mac_of(*mac, message), expected);
            EXPECT_EQ(mac_of(*mac, message), expected);
            mac->update(bytes_of("abandoned"));
            mac->reset();
            EXPECT_EQ(mac_of(*mac, message), expected);
        }
}

TEST(Hmac, AgreesWithTheLibraryOnKeysAroundTheBlockSize) {
    for (const char* name : {"HmacMD5", "HmacSHA1", "HmacSHA224", "HmacSHA256", "HmacSHA384", "HmacSHA512"}) {
        const auto own = ZeltMac::get_instance(name, false);
        const auto library = ZeltMac::get_instance(name, true);
        for (const std::size_t size : {129, 128, 65, 64, 0}) {
            own->init(secret_key(counting(size, 1)));
            library->init(secret_key(counting(size, 1)));
            EXPECT_EQ(mac_of(*own, "message"), mac_of(*library, "message")) << name << " " << size;
        }
    }
}

TEST(Vmac, GivesThePublishedVectorsWhateverNonceCameBefore) {
    const auto key = secret_key(bytes_of("abcdefghijklmnop"));
    const std::pair<const char*, const char*> cases[] = {
        {"VmacAES64", "2d376cf5b1813ce5"},
        {"vmacaes", "4ee815a06a1d71edd36fc75d51188a42"},
    };
    for (const auto& [name, expected] : cases) {
        const auto mac = ZeltMac::get_instance(name);
        mac->init(key, counting(16));
        EXPECT_NE(mac_of(*mac, "abc"), expected);
        mac->update(counting(200));
        mac->init(key, bytes_of("bcdefghi"));
        mac->reset();
        EXPECT_EQ(mac_of(*mac, "abc"), expected);
    }
}

TEST(Vmac, IsUnusableAfterARefusedKeyOrNonce) {
    const auto mac = ZeltMac::get_instance("VmacAES");
    mac->init(secret_key(counting(16)), counting(16));
    EXPECT_THROW(mac->init(secret_key(counting(20)), counting(16)), _rt::ZeltStdException);
    EXPECT_THROW(mac->init(secret_key(counting(16)), counting(17)), _rt::ZeltStdException);
    EXPECT_THROW(mac->init(secret_key(counting(16))), _rt::ZeltStdException);
    EXPECT_THROW(mac->update(counting(1)), _rt::ZeltIllegalStateException);
    EXPECT_THROW(security::_hash::ZeltHashTransformationFactory::create_mac("VmacAES")->update(counting(1)),
                 _rt::ZeltIllegalStateException);
}

TEST(Mac, RefusesUnknownNamesOtherKeysAndShortBuffers) {
    EXPECT_THROW(ZeltMac::get_instance("HmacSHA-256"), _rt::ZeltIllegalArgumentException);
    EXPECT_THROW(ZeltMac::get_digest_name("VmacAES"), security::ZeltNoSuchAlgorithmException);

    const auto own = ZeltMac::get_instance("HmacSHA256", false);
    const auto library = ZeltMac::get_instance("HmacSHA256", true);
    for (ZeltMac* mac : {own.get(), library.get()}) {
        EXPECT_THROW(mac->init({counting(16), "AES"}), security::ZeltInvalidKeyException);
        EXPECT_THROW(mac->update({}), _rt::ZeltIllegalStateException);
        mac->init(secret_key(counting(16)));
    }
    Bytes short_output(31);
    EXPECT_THROW(own->do_final({}, short_output), ZeltShortBufferException);
    EXPECT_THROW(library->do_final({}, short_output), security::ZeltDigestException);
}

}  // namespace
}  // namespace zelt::crypto
