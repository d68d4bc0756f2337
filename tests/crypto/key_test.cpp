#include <gmock/gmock.h>

#include "crypto/key/key_pair.h"
#include "crypto/key/rsa_decoding.h"
#include "tests/crypto/fixtures.h"
#include "tests/support/thrown.h"

namespace zelt::security::key {
namespace {

using namespace test;
using _factory::ZeltPKCS8PrivateKey;
using _factory::ZeltX509PublicKey;
using _rt::ZeltIllegalArgumentException;
using _rt::ZeltInsufficientBufferException;
using spec::ZeltPKCS8EncodedKeySpec;
using spec::ZeltX509EncodedKeySpec;
using testing::HasSubstr;

TEST(Key, CopiesItsBytesOutOrTellsTheRoomItNeeds) {
    const auto key = secret_key(counting(32));
    Bytes buffer(31);
    EXPECT_EQ(thrown_by<ZeltInsufficientBufferException>([&] { key.get_encoded(buffer); }).get_required_size(), 32u);
    EXPECT_THROW(ZeltKey().get_encoded({}), ZeltInsufficientBufferException);
    EXPECT_THROW(crypto::spec::ZeltSecretKeySpec(counting(32), "AES").get_encoded(buffer),
                 ZeltIllegalArgumentException);
    EXPECT_EQ(buffer, Bytes(31));

    buffer.resize(32);
    EXPECT_EQ(key.get_encoded(buffer), 32u);
    EXPECT_EQ(buffer, counting(32));
}

TEST(Key, ACloneKeepsTheClassAndOutlivesTheOriginalAndItsAttachment) {
    struct Note : KeyAttachment {
        std::unique_ptr<KeyAttachment> clone() const override { return std::make_unique<Note>(); }
    };
    std::unique_ptr<ZeltKey> clone;
    {
        Note note;
        ZeltX509PublicKey original(counting(4), "rsa");
        original.set_attachment(&note);
        clone = static_cast<const ZeltKey&>(original).clone();
    }
    ASSERT_TRUE(is_exactly<ZeltX509PublicKey>(*clone));
    EXPECT_EQ(clone->get_algorithm(), "rsa");
    EXPECT_EQ(copy_of(clone->get_encoded()), counting(4));
    EXPECT_NE(dynamic_cast<Note*>(static_cast<ZeltPublicKey&>(*clone).get_attachment()), nullptr);
}

TEST(KeyFactory, TakesOnlyTheMatchingSpecification) {
    EXPECT_THROW(ZeltKeyFactory::get_instance("RSA "), ZeltNoSuchAlgorithmException);
    const auto factory = ZeltKeyFactory::get_instance("rsa");
    const ZeltPKCS8EncodedKeySpec private_spec(counting(4));
    EXPECT_EQ(factory->generate_private(*private_spec.clone())->get_algorithm(), "rsa");
    EXPECT_THROW(factory->generate_public(private_spec), spec::ZeltInvalidKeySpecException);
    EXPECT_THROW(factory->generate_private(ZeltX509EncodedKeySpec(counting(4))), spec::ZeltInvalidKeySpecException);
}

TEST(KeySpec, ReadsTextsOfItsOwnKindOnly) {
    const OpensslKey key;
    const std::string encrypted = key.run("openssl rsa -in key.pem -traditional -aes128 -passout pass:secret");
    const std::string line = key.run("chmod 600 key.pem && ssh-keygen -y -f key.pem");

    EXPECT_EQ(text_of(ZeltPKCS8EncodedKeySpec::from_text(encrypted, "secret")->get_encoded()),
              key.dir().read("key.der"));
    EXPECT_EQ(text_of(ZeltX509EncodedKeySpec::from_text(line)->get_encoded()), key.dir().read("public.der"));
    EXPECT_THROW(ZeltPKCS8EncodedKeySpec::from_text(encrypted), ZeltIllegalArgumentException);
    EXPECT_THROW(ZeltPKCS8EncodedKeySpec::from_text(line), ZeltIllegalArgumentException);
    EXPECT_THROW(ZeltX509EncodedKeySpec::from_text(encrypted), ZeltIllegalArgumentException);
}

TEST(KeySpec, ReadsEveryPemFormOfAKeyAsOpensslDoes) {
    const OpensslKey key;
    for (const char* form : {"", "-traditional"}) {
        const std::string text = key.run(std::string("openssl rsa -in key.pem ") + form);
        EXPECT_EQ(text_of(ZeltPKCS8EncodedKeySpec::from_text(text)->get_encoded()), key.dir().read("key.der")) << form;
    }
    for (const char* form : {"-pubout", "-RSAPublicKey_out"}) {
        const std::string text = key.run(std::string("openssl rsa -in key.pem ") + form);
        EXPECT_EQ(text_of(ZeltX509EncodedKeySpec::from_text(text)->get_encoded()), key.dir().read("public.der"))
            << form;
    }
}

TEST(KeySpec, WritesTheTextThatTheFlagsAskFor) {
    using enum spec::ZeltEncodedKeySpec::TextFlag;
    const OpensslKey key;
    const ZeltPKCS8EncodedKeySpec private_spec(key.private_key().get_encoded());
    const ZeltX509EncodedKeySpec public_spec(key.public_key().get_encoded());

    EXPECT_EQ(private_spec.to_text(kGenericSyntax | kPkcs1Syntax | kWholePem).view(), key.dir().read("key.pem"));
    EXPECT_EQ(private_spec.to_text(kPkcs1Syntax | kWholePem).view(), key.run("openssl rsa -in key.pem -traditional"));
    EXPECT_EQ(public_spec.to_text(kGenericSyntax | kLineBreaks), key.run("openssl base64 -in public.der"));
    EXPECT_EQ(public_spec.to_text(kPkcs1Syntax),
              key.run("openssl rsa -in key.pem -RSAPublicKey_out -outform DER | openssl base64 -A"));
    EXPECT_THROW(public_spec.to_text(kWholePem), ZeltIllegalArgumentException);
}

/// The usual DER is taken apart by hand, and anything else that the library's decoder reads goes to it.
TEST(RsaDecoding, GivesThePkcs1KeyOfWhatTheDecoderReads) {
    const OpensslKey key;
    const std::string info = key.dir().read("public.der");
    const std::string pkcs1 = key.run("openssl rsa -pubin -inform DER -in public.der -RSAPublicKey_out -outform DER");
    // The algorithm without its NULL parameters, which the decoder takes as well.
    ASSERT_EQ(info.substr(4, 2), std::string("\x30\x0D", 2));
    ASSERT_EQ(info.substr(17, 2), std::string("\x05\x00", 2));
    const std::string without_null = std::string("\x30\x82\x01\x20\x30\x0B", 6) + info.substr(6, 11) + info.substr(19);
    for (const std::string& der : {info, without_null})
        EXPECT_EQ(text_of(rsa_public_key_to_pkcs1("test", bytes_of(der))), pkcs1);
    EXPECT_THROW(rsa_public_key_to_pkcs1("test", bytes_of(info.substr(0, info.size() - 1))), ZeltInvalidKeyException);
    EXPECT_THROW(rsa_public_key_to_pkcs1("test", bytes_of(pkcs1)), ZeltInvalidKeyException);
}

TEST(KeyPairGenerator, MakesPairsThatOpensslAccepts) {
    const auto generator = ZeltKeyPairGenerator::get_instance("rsa");
    generator->initialize(2048);
    EXPECT_THROW(generator->initialize(4096), ZeltIllegalArgumentException);
    const ZeltKeyPair pair = *generator->generate_key_pair();
    EXPECT_TRUE(is_exactly<ZeltPKCS8PrivateKey>(pair.get_private()));
    EXPECT_EQ(pair.get_public().get_algorithm(), "RSA");

    const TempDir dir;
    dir.write("key.der", text_of(pair.get_private().get_encoded()));
    shell("openssl pkcs8 -nocrypt -inform DER -in key.der -out key.pem", dir.path());
    const std::string report = shell("openssl pkey -in key.pem -check -text -noout", dir.path());
    EXPECT_THAT(report, HasSubstr("2048 bit"));
    EXPECT_THAT(report, HasSubstr("publicExponent: 17 "));
    EXPECT_EQ(shell("openssl pkey -in key.pem -pubout -outform DER", dir.path()),
              text_of(pair.get_public().get_encoded()));

    EXPECT_NE(text_of(generator->generate_key_pair()->get_public().get_encoded()),
              text_of(pair.get_public().get_encoded()));
    EXPECT_THROW(ZeltKeyPairGenerator::get_instance("DSA"), ZeltNoSuchAlgorithmException);
    EXPECT_EQ(thrown_by([] { ZeltKeyPair().get_private(); }).get_message(), "No private key is loaded.");
}

}  // namespace
}  // namespace zelt::security::key
