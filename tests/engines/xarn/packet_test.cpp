#include "engines/xarn/src/protocol/packet.h"

#include <gtest/gtest.h>

#include "tests/support/hex.h"

namespace xarn {
namespace {

using test::from_hex;

TEST(XarnPacket, AnAcknowledgementHasTheDocumentedBytes) {
    const zelt::Bytes expected =
        from_hex("06 2EACF1 04030201 0001000000000000  0000010000000000  0002000000000000 0003000000000000");
    Feedback feedback{};
    feedback.window_end = 0x10000;
    feedback.range_storage[feedback.range_count++] = {0x200, 0x300};
    zelt::Bytes datagram;
    write_packet(datagram, {PacketType::kAck, 0x01020304, 0x100}, feedback);
    EXPECT_EQ(datagram, expected);

    const Packet packet = parse_packet(expected).value();
    EXPECT_EQ(packet.session, 0x01020304u);
    EXPECT_EQ(packet.sequence, 0x100u);
    EXPECT_EQ(packet.feedback.window_end, 0x10000u);
    ASSERT_EQ(packet.feedback.ranges().size(), 1u);
    EXPECT_EQ(packet.feedback.ranges()[0].end, 0x300u);
}

TEST(XarnPacket, MalformedDatagramsAreRefused) {
    const std::pair<const char*, std::string> cases[] = {
        {"short header", "04 2EACF1 01000000 00000000000000"},
        {"wrong magic", "04 2EACF0 01000000 0000000000000000 61"},
        {"unknown type", "0A 2EACF1 01000000 0000000000000000"},
        {"port too large", "01 2EACF1 01000000 0000010000000000"},
        {"data without payload", "04 2EACF1 01000000 0000000000000000"},
        {"offset that overflows", "04 2EACF1 01000000 FFFFFFFFFFFFFFFF 61"},
        {"probe that lies about its size", "07 2EACF1 01000000 0200000000000000 00"},
        {"no window", "06 2EACF1 01000000 0000000000000000"},
        {"half a range", "06 2EACF1 01000000 0000000000000000 0001000000000000 0500000000000000"},
        {"backward range", "06 2EACF1 01000000 0000000000000000 0001000000000000 0500000000000000 0400000000000000"},
        {"range below the sequence value",
         "06 2EACF1 01000000 0900000000000000 0001000000000000 0500000000000000 0600000000000000"},
    };
    for (const auto& [fault, hex] : cases)
        EXPECT_FALSE(parse_packet(from_hex(hex))) << fault;

    zelt::Bytes too_many_ranges;
    const zelt::MutableByteView payload = write_packet(too_many_ranges, {PacketType::kAck, 1, 0}, 8 + 32 * 16);
    for (std::size_t at = 0; at < payload.size(); at += 8)
        zelt::store_little_endian<std::uint64_t>(&payload[at], at);
    EXPECT_FALSE(parse_packet(too_many_ranges));
}

}  // namespace
}  // namespace xarn
