#include "crypto/signature.h"

#include <gmock/gmock.h>

#include "tests/crypto/fixtures.h"
#include "tests/support/thrown.h"

namespace zelt::security {
namespace {

using namespace test;

TEST(Signature, EqualsThatOfOpenssl) {
    const OpensslKey key;
    for (const std::string digest : {"sha1", "sha256"}) {
        const auto signature = ZeltSignature::get_instance(digest + "WithRSA");
        signature->init_sign(key.private_key());
        signature->update(bytes_of("hel"));
        signature->update({});
        signature->update(bytes_of("lo"));

        Bytes output(256);
        EXPECT_THROW(signature->sign(MutableByteView(output).first(255)), ZeltSignatureException);
        EXPECT_EQ(signature->sign(output), 256u);
        EXPECT_EQ(text_of(output), key.run("printf hello | openssl dgst -" + digest + " -sign key.pem"));
        EXPECT_THROW(signature->sign(output), _rt::ZeltIllegalStateException);
    }
}

TEST(Signature, VerifiesOnlyTheSignedMessage) {
    const OpensslKey key;
    const FakeCertificate certificate("signer", key.public_key());
    const Bytes good = copy_of(bytes_of(key.run("printf hello | openssl dgst -sha256 -sign key.pem")));
    const auto signature = ZeltSignature::get_instance("SHA256WithRSA");
    const auto verifies = [&](std::string_view message, ByteView bytes) {
        signature->init_verify(certificate);
        signature->update(bytes_of(message));
        return signature->verify(bytes);
    };

    EXPECT_FALSE(verifies("hellO", good));
    EXPECT_FALSE(verifies("hello", bytes_of(key.run("printf hello | openssl dgst -sha1 -sign key.pem"))));
    EXPECT_FALSE(verifies("hello", ByteView(good).first(255)));
    for (const Bytes& garbage : {Bytes(), Bytes(256, 0), Bytes(256, 0xff), Bytes(1000, 1)})
        EXPECT_FALSE(verifies("hello", garbage));
    EXPECT_TRUE(verifies("hello", good));
    EXPECT_EQ(thrown_by([&] { (void)signature->verify(good); }).get_message(),
              "No message accumulator (any object for making digest) is loaded.");
}

TEST(Signature, RefusesUnknownNamesAndUnfitKeys) {
    const OpensslKey key;
    EXPECT_THROW(ZeltSignature::get_instance("SHA-256WithRSA"), ZeltNoSuchAlgorithmException);
    EXPECT_THROW(ZeltSignature::get_instance("SHA1WithRSA")->init_sign(key.private_key("DSA")),
                 ZeltInvalidKeyException);

    const auto signature = ZeltSignature::get_instance("SHA256WithRSA");
    const std::string other = key.run("openssl genpkey -algorithm ed25519 | openssl pkey -pubout -outform DER");
    EXPECT_THROW(signature->init_verify(key::ZeltPublicKey(bytes_of(other), "RSA")), ZeltInvalidKeyException);
    EXPECT_THROW(signature->init_sign({key.public_key().get_encoded(), "RSA"}), ZeltInvalidKeyException);

    signature->init_verify(key.public_key("DSA"));
    Bytes output(256);
    EXPECT_THROW(signature->sign(output), _rt::ZeltIllegalStateException);
}

}  // namespace
}  // namespace zelt::security
