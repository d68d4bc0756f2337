#include "protocol/codec/header/message_header.h"
#include "protocol/codec/header/protocol_header.h"
#include "tests/protocol/codec/wire.h"
#include "tests/support/captured_log.h"

namespace _kiv::proto::msg::_struct::header {
namespace {

TEST(ProtocolHeader, CarriesVersionAndFlags) {
    KivpStructProtocolHeader header;
    header.add_flags(KivpStructProtocolHeader::kSessionLevel);
    EXPECT_EQ(to_hex(written(header)), "13120080");

    auto received = decode<KivpStructProtocolHeader>("13 19 AA 80");
    EXPECT_EQ(received.get_version_major(), 3);
    EXPECT_EQ(received.get_version_minor(), 1);
    received.set_version_major(2);
    received.set_version_minor(0x0F);
    EXPECT_EQ(to_hex(written(received)), "13170080");
}

TEST(ProtocolHeader, TellsACleanEndFromABrokenOne) {
    MemoryFilter ended;
    EXPECT_EQ(KivpStructProtocolHeader().read(ended), 0U);

    const test::CapturedLog log;
    EXPECT_TRUE((refuses<KivpStructProtocolHeader, KivtIOException>("13 12")));
    EXPECT_THAT(log.text(), HasSubstr("Unexpected end of stream (2 < 4)."));
    EXPECT_TRUE(refuses<KivpStructProtocolHeader>("47 45 54 20"));
}

TEST(MessageHeader, CarriesASignalsReason) {
    KivpStructMessageHeader header;
    header.set_signal_reason(reason::kApplicationAborted);
    header.link_extensions();
    header.set_length(16);
    const auto received = expect_wire(header, "01 00 00 10 00 00 00 7F  00 01 9F FD");
    EXPECT_TRUE(received.is_signal());
    EXPECT_EQ(received.get_message_type(), 0);
    EXPECT_EQ(received.get_signal_reason(), 0x9FFD);
}

TEST(MessageHeader, ChainsItsExtensionsInTheirFixedOrder) {
    KivpStructMessageHeader header;
    header.set_message_type(0x7F);
    header.set_sequence(1);
    header.set_sequence_aux(2);
    header.set_operation_id(3);
    header.add_encoding_flags(0x40);
    header.set_inner_message_type(0x21);
    header.set_secure_sequence(5);
    KivpStructSessionExtensionHeader session;
    session.set_session_flags(6);
    session.set_session_value(7);
    header.set_session_header(session);
    header.link_extensions();
    header.set_length(0x20000);

    const auto received = expect_wire(header,
                                      "FF 00 00 04 00 00 00 01  02 01 00 02  06 02 00 06 00 00 00 07"
                                      "07 02 40 21 00 00 00 05  08 01 00 03  00 03 00 00 00 00 00 01 00 00 00 02");
    EXPECT_FALSE(received.is_signal());
    EXPECT_EQ(received.get_message_type(), 0x7F);
    EXPECT_EQ(received.get_length(), 0x20004U);
    EXPECT_EQ(received.get_operation_id(), 3);
    EXPECT_THROW(header.set_operation_id(0), ZeltIllegalArgumentException);
}

TEST(MessageHeader, AddsAJumboFrameFrom64KiBOnAndOnlyOnce) {
    KivpStructMessageHeader header;
    const auto state_length = [&](std::size_t rest) {
        header.link_extensions();
        return header.set_length(header.get_size() + rest);
    };
    EXPECT_EQ(state_length(0x10000 - 8), 0x10004U);
    EXPECT_EQ(state_length(0x10000 - 8), 0x10004U);
    EXPECT_EQ(state_length(0xFFFF - 8), 0xFFFFU);
    EXPECT_EQ(to_hex(written(header)), "0000ffff00000000");

    EXPECT_EQ(header.set_length(0xFFFFFFFA), 0xFFFFFFFE);
    EXPECT_THROW(header.set_length(0xFFFFFFFB), KivpStructException);
    EXPECT_THROW(header.set_length(std::size_t{1} << 32), KivpStructException);
}

TEST(MessageHeader, RefusesUnknownRepeatedAndMisshapenExtensions) {
    const test::CapturedLog log;
    EXPECT_TRUE(refuses<KivpStructMessageHeader>("83 00 00 10 00 00 00 03"));
    EXPECT_TRUE(refuses<KivpStructMessageHeader>("83 00 00 10 00 00 00 07  07 01 00 01  00 01 00 02"));
    EXPECT_TRUE(refuses<KivpStructMessageHeader>("83 00 00 10 00 00 00 01  00 02 00 01"));
    EXPECT_THAT(log.text(), HasSubstr("Unexpected extension header : 3"));
    EXPECT_THAT(log.text(), HasSubstr("Unexpected length of JMB_FRM (2)."));

    // The flag bit of a chain byte is no part of the type.
    EXPECT_EQ(decode<KivpStructMessageHeader>("01 00 00 14 00 00 00 7F  87 01 9F FD  00 01 00 09").get_operation_id(),
              9);
}

}  // namespace

}  // namespace _kiv::proto::msg::_struct::header
