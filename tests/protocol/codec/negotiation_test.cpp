#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/codec/negotiation/compressor.h"
#include "protocol/codec/negotiation/credential.h"
#include "protocol/codec/negotiation/encoding.h"
#include "protocol/codec/negotiation/key_exchange.h"
#include "protocol/codec/negotiation/session_properties.h"
#include "protocol/codec/negotiation/version.h"
#include "tests/protocol/codec/wire.h"

namespace _kiv::proto::msg::_struct::body {
namespace {

TEST(Algorithms, AreOfferedAndChosen) {
    KivpStructBlockCipherExtensionBody ciphers;
    ciphers.add_flags(0xC0);
    for (const std::uint8_t id : {cipher_id::kAes128CbcHmac, cipher_id::kAes128CtrHmac, cipher_id::kAes128Gcm})
        ciphers.add_transformation(id);
    ciphers.set_next_type(body_type::kMessageDigest);
    const auto offer = expect_wire(ciphers, "0E 05 00 02  C0 00 00 03 02 25 31" + zeros(5));
    EXPECT_EQ(offer.get_transformation_at(2), 49);
    EXPECT_THROW(offer.get_transformation_at(3), KivpStructException);
    EXPECT_FALSE(offer.has_transformation(0x100 + 49));

    KivpStructBlockCipherResponseExtensionBody cipher;
    cipher.add_flags(0xC0);
    cipher.add_flags2(0x80);
    cipher.set_transformation(49);
    expect_wire(cipher, "00 00 00 01  C0 80 00 31");

    KivpStructMessageDigestExtensionBody digests;
    digests.add_algorithm(digest_id::kSha256);
    expect_wire(digests, "00 01 00 01  00 01 07 00");

    KivpStructMessageDigestResponseExtensionBody digest;
    digest.set_algorithm(digest_id::kSha256, 31);
    EXPECT_EQ(expect_wire(digest, "00 00 00 01  00 00 07 1F").get_digest_bits(), 256U);
}

template <class Test>
std::vector<int> ids_where(Test test) {
    std::vector<int> ids;
    for (int id = 0; id < 256; ++id) {
        if (test(static_cast<std::uint8_t>(id)))
            ids.push_back(id);
    }
    return ids;
}

TEST(Algorithms, AreClassifiedByTheirIdentifiers) {
    using Cipher = KivpStructBlockCipherExtensionBody;
    using Digest = KivpStructMessageDigestExtensionBody;
    using Ids = std::vector<int>;
    EXPECT_EQ(ids_where(Cipher::is_known_transformation).size(), 25U);
    EXPECT_EQ(ids_where(Cipher::is_transformation_group), (Ids{2, 4, 8, 21, 22, 23, 37, 38, 39}));
    EXPECT_EQ(ids_where(Cipher::is_cbc_transformation), (Ids{2, 4, 8, 21, 22, 23, 25, 26, 27, 29, 30, 31}));
    EXPECT_EQ(ids_where(Cipher::is_ctr_transformation), (Ids{37, 38, 39, 41, 42, 43, 45, 46, 47}));
    EXPECT_EQ(ids_where(Cipher::is_mac_variant_a), (Ids{25, 26, 27, 41, 42, 43}));
    EXPECT_EQ(ids_where(Cipher::is_mac_variant_b), (Ids{29, 30, 31, 45, 46, 47}));
    EXPECT_EQ(ids_where([](std::uint8_t id) { return Cipher::get_key_bits(id) == 192; }),
              (Ids{4, 22, 26, 30, 38, 42, 46, 50}));
    EXPECT_EQ(ids_where(Digest::is_digest_group), (Ids{4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15}));
    EXPECT_EQ(Digest::get_digest_bits(1), 0U);
    EXPECT_EQ(Digest::get_digest_bits(21), 32U);
    EXPECT_THROW(Digest::get_digest_bits(22), KivpStructException);
}

TEST(ProtocolVersion, MarksTheBoundsThatArePresent) {
    KivpStructProtocolVersionExtensionBody version;
    version.set_lowest_version(0x11);
    version.set_highest_version(0x12);
    expect_wire(version, "00 00 00 01  C0 00 11 12");
    version.clear_highest_version();
    expect_wire(version, "00 00 00 01  80 00 11 00");
}

TEST(Compressor, ChecksAnOfferButTakesAnAnswerAsItComes) {
    KivpStructCompressorExtensionBody offer;
    offer.add_flags(0xC0);
    offer.set_algorithm_and_level(0x80, 0x0081);
    expect_wire(offer, "00 00 00 01  C0 80 00 81");
    EXPECT_EQ(thrown_by([&] { offer.set_algorithm_and_level(0x81, 1); }).get_message(),
              "Invalid algorithm value for a structure of compressor extension body.");
    EXPECT_TRUE(refuses<KivpStructCompressorExtensionBody>("00 00 00 01  C0 80 08 00"));
    EXPECT_EQ(decode<KivpStructCompressorResponseExtensionBody>("00 00 00 01  C0 80 08 00").get_level(), 0x0800);
}

TEST(Encoding, CountsTheBytesThatItWrites) {
    KivpStructEncoding list;
    expect_wire(list, "00 00");
    list.add_encoding(65001);
    expect_wire(list, "00 01 FD E9");
    list.add_encoding(1200);
    EXPECT_EQ(expect_wire(list, "00 02 FD E9 04 B0").get_encoding_at(1), 1200);

    KivpStructEncodingResponseExtensionBody response;
    response.set_name(bytes_of("ab"));
    expect_wire(response, "00 00 00 01  02 00 61 62");
}

TEST(KeyExchange, DerivesTheLengthOfTheHash) {
    KivpStructKeyExchangeExtensionBody request;
    expect_wire(request, "00 00 00 01  00 00 00 00");

    KivpStructKeyExchangeResponseExtensionBody response;
    response.set_key(0x80, 0x0102, bytes_of("key"));
    response.set_hash(9, bytes_of("hh"));
    const auto received = expect_wire(response, "00 07 00 03  80 09 00 03 00 00 01 02 6B 65 79 68 68" + zeros(7));
    EXPECT_EQ(text_of(received.get_hash()), "hh");
    EXPECT_TRUE(refuses<KivpStructKeyExchangeResponseExtensionBody>("00 08 00 03" + zeros(20)));
}

TEST(Challenge, CarriesATokenAndAUserName) {
    KivpStructChallengeResponseExtensionBody hello;
    hello.add_flags(1);
    hello.set_second(bytes_of("abc"));
    expect_wire(hello, "00 01 00 02  01 00 00 00 00 00 00 03 61 62 63 00");

    KivpStructChallengeExtensionBody challenge;
    challenge.add_challenge_flags(0x0102);
    challenge.set_first(bytes_of("t"));
    challenge.set_second(bytes_of("ab"));
    expect_wire(challenge, "00 01 00 02  00 00 01 02 00 01 00 02 74 61 62 00");
}

TEST(Credentials, TravelAsARunThatEndsWithTheNextType) {
    KivpStructX509CredentialExtensionBundle bundle;
    bundle.add_flags(KivpStructX509CredentialExtensionBody::kCertificate);
    bundle.set_encoded(bytes_of("c"));
    bundle.set_signature(1, bytes_of("m"), bytes_of("ss"));
    bundle.commit_body();
    bundle.set_encoded(bytes_of("ca"));
    bundle.commit_body();
    bundle.set_encoded(bytes_of("never committed"));
    bundle.set_next_type(body_type::kKeyExchange);

    auto received = expect_wire(bundle, "12 04 00 03  81 00 00 01 63  01 00 00 00 00 01 00 02 6D 73 73" + zeros(4) +
                                            "10 06 00 02  00 00 00 02 63 61" + zeros(6));
    EXPECT_EQ(received.get_next_type(), body_type::kKeyExchange);
    EXPECT_EQ(received.get_encoded_length(), 0U);
    received.next_body();
    EXPECT_EQ(text_of(received.get_signature_second()), "ss");
    received.next_body();
    EXPECT_FALSE(received.has_signature());
    received.commit_body();
    EXPECT_EQ(received.get_body_count(), 2U);
    EXPECT_THROW(received.next_body(), KivpStructException);
}

TEST(SecondaryChannel, IsRequestedWithBothProofsOrNeither) {
    KivpStructSecondaryChannelRequestExtensionBody request;
    EXPECT_THROW(written(request), KivpStructException);
    EXPECT_THROW(request.set_identifier(Bytes(12)), ZeltIllegalArgumentException);
    request.set_identifier(Bytes(16));
    expect_wire(request, "00 04 00 04  00 01 00 00 00 00 00 00" + zeros(16 + 4));

    request.set_request_value(2);
    request.set_encrypted(bytes_of("e"));
    EXPECT_THROW(written(request), KivpStructException);
    request.set_mac(bytes_of("mm"));
    expect_wire(request, "00 01 00 04  C0 01 00 02 00 01 00 02" + zeros(16) + "65 6D 6D 00");
    EXPECT_TRUE((refuses<KivpStructSecondaryChannelRequestExtensionBody, ZeltIllegalArgumentException>(
        "00 00 FF FF  00 08" + zeros(6))));

    KivpStructSecondaryChannelOptionExtensionBundle options;
    options.add_option_flags(KivpStructSecondaryChannelOption::kHasValue2);
    options.set_option_value1(1);
    options.set_option_value2(2);
    options.set_option_data(bytes_of("abc"));
    options.commit_body();
    expect_wire(options, "00 07 00 03  88 00 00 01 00 02 00 00 00 03 61 62 63" + zeros(7));
}

TEST(ApplicationAttribute, HoldsOneValueOfOneType) {
    KivpStructApplicationAttributeExtensionBody attribute;
    attribute.set_attribute_id(7);
    attribute.set_u16(0x1234);
    const auto received = expect_wire(attribute, "00 06 00 02  03 07 00 02 12 34" + zeros(6));
    EXPECT_EQ(received.get_u16(), 0x1234);
    EXPECT_THROW(received.get_u32(), ZeltIllegalStateException);
    EXPECT_THROW(received.get_string(), ZeltIllegalStateException);
    EXPECT_THROW(attribute.set_u8(1), ZeltIllegalStateException);

    attribute.set_string({});
    EXPECT_EQ(expect_wire(attribute, "00 00 00 01  01 07 00 00").get_string_length(), 0U);
    EXPECT_EQ(decode<KivpStructApplicationAttributeExtensionBody>("00 00 00 02  05 07 00 08 01 02 03 04 05 06 07 08")
                  .get_u64(),
              0x0102030405060708U);
    EXPECT_TRUE(refuses<KivpStructApplicationAttributeExtensionBody>("00 07 00 02  05 07 00 01" + zeros(8)));
}

TEST(EnvironmentModifier, ReportsACommandsOutcome) {
    KivpStructSessionEnvironmentModifierExtensionBody body;
    EXPECT_THROW(body.set_modifier_command(4), ZeltIllegalArgumentException);
    body.set_modifier_command(KivpStructSessionEnvironmentModifier::kGet);
    body.set_modifier_error_code(22);
    body.set_modifier_name(bytes_of("PATH"));
    expect_wire(body, "00 00 00 02  00 03 00 16 00 04 00 00 50 41 54 48");
}

TEST(SessionProperties, EndTheirModifiersWithAFlag) {
    KivpStructSessionProperties properties;
    properties.set_value64(0x100000000);
    expect_wire(properties, "00 00 00 00 00 00 00 01 00 00 00 00");

    properties.set_property_id(4);
    for (const char* name : {"A", "B"}) {
        properties.set_current_modifier_command(KivpStructSessionEnvironmentModifier::kSet);
        properties.set_current_modifier_name(bytes_of(name));
        properties.set_current_modifier_value(bytes_of("1"));
        properties.append_current_modifier();
    }
    expect_wire(properties,
                "00 04 00 80 00 00 00 01 00 00 00 00  00 01 00 00 00 01 00 01 41 31  40 01 00 00 00 01 00 01 42 31");

    MemoryFilter endless(from_hex("00 00 00 80" + zeros(4000)));
    EXPECT_THROW(KivpStructSessionProperties().read(endless, 100), KivpStructException);
    EXPECT_LE(endless.position, 100U);
}

TEST(SessionPropertiesResponse, ListsTheSecondaryChannels) {
    KivpStructSessionPropertiesResponseExtensionBody response;
    response.set_value16(1);
    response.set_value64(2);
    expect_wire(response, "00 00 00 02  00 01 00 00 00 00 00 00 00 00 00 02");

    EXPECT_THROW(response.set_data(Bytes(12)), ZeltIllegalArgumentException);
    response.set_data(bytes_of("01234567"));
    // Its reader would take the padding for an option.
    MemoryFilter without_options;
    EXPECT_THROW(response.write(without_options), KivpStructException);
    EXPECT_TRUE(without_options.bytes.empty());

    KivpStructSecondaryChannelOption option;
    option.set_value1(5);
    response.add_secondary_channel_option(option);
    response.add_secondary_channel_option(option);
    const auto received = expect_wire(
        response,
        "00 07 00 05  00 01 00 08 00 00 00 00 00 00 00 02  00 30 31 32 33 34 35 36 37  10 00 00 05  00 00 00 05" +
            zeros(7));
    EXPECT_EQ(received.get_secondary_channel_option_value1(1), 5);
    EXPECT_THROW(received.get_secondary_channel_option_at(2), KivpStructException);
    EXPECT_TRUE((refuses<KivpStructSessionPropertiesResponseExtensionBody, ZeltIllegalArgumentException>(
        "00 00 FF FF  00 00 00 08" + zeros(8) + "20")));

    option.set_data(Bytes(65528 - 33 - 6 + 1));
    EXPECT_THROW(response.add_secondary_channel_option(option), KivpStructException);
    option.set_data(Bytes(65528 - 33 - 6));
    response.add_secondary_channel_option(option);
    EXPECT_EQ(response.get_size(), 65528U);
}

}  // namespace

}  // namespace _kiv::proto::msg::_struct::body
