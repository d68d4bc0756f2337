/*
 * Checks the compression filter against zlib itself, and the decompression filter against streams
 * both good and broken. A message written into the compression filter comes out as an envelope
 * whose payload is one zlib stream; open sends such a payload the other way and parses the message
 * that emerges. The filters are reused from message to message, so each test also shows that
 * nothing is left over from the one before.
 */
#include "protocol/filters/envelope/compression_filters.h"

#include <random>

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/protocol/filters/messages.h"
#include "tests/support/captured_log.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace _kiv::proto::msg::filter {
namespace {

using test::thrown_by;
using test::wire_of;

// compressBound gives the largest size the stream could take; compress then puts the real size
// into the same variable, and the buffer is cut to it.
Bytes deflated(ByteView bytes) {
    uLongf size = compressBound(bytes.size());
    Bytes stream(size);
    compress(stream.data(), &size, bytes.data(), bytes.size());
    stream.resize(size);
    return stream;
}

// Returns null if the stream inflates to nothing.
test::Message open(KivpMessageDecompressionFilter& filter, Bytes stream) {
    const auto envelope = KivpCompressedMessage::create_from_header({});
    envelope->set_payload(std::move(stream));
    filter.decompress_msg(*envelope);
    return test::read_from(filter);
}

TEST(CompressedMessage, IsOneZlibStreamOfTheWholeMessage) {
    // A fixed seed gives the same texts on every run.
    std::minstd_rand random(1);
    // The encoded length of a block without text, taken off below so that size means the whole
    // message.
    const std::size_t overhead = test::text_block("")->get_encoded_length();
    for (const std::uint16_t level : std::array<std::uint16_t, 3>{0x0001, 0x0002, 0x0400}) {
        KivpMessageCompressionFilter compression(level);
        KivpMessageDecompressionFilter decompression;
        for (const std::size_t size : {overhead, 8'192UL, 16'384UL, 16'385UL, 32'768UL, 65'535 + overhead}) {
            std::string text(size - overhead, '\0');
            // Random bytes hardly shrink, so the compressed stream stays about as long as the
            // message and large sizes are tested on both sides.
            std::ranges::generate(text, [&] { return static_cast<char>(random() >> 8); });
            const test::Message message = test::text_block(text);
            const Bytes plain = wire_of(*message);
            message->write(compression);
            const auto envelope = compression.take_compressed_msg();
            EXPECT_EQ(envelope->take_inner_message(), message);
            EXPECT_TRUE(envelope->get_header().has_encoding_flags(0x80));
            EXPECT_EQ(envelope->get_header().get_encoding_inner_type(), MessageType::kSingleTextBlock);

            const Bytes stream = zelt::copy_of(envelope->get_payload());
            Bytes inflated(plain.size());
            uLongf length = inflated.size();
            // Inflated by zlib first, so that a mistake shared by both filters cannot hide.
            ASSERT_EQ(uncompress(inflated.data(), &length, stream.data(), stream.size()), Z_OK);
            EXPECT_TRUE(inflated == plain) << size;
            EXPECT_TRUE(wire_of(*open(decompression, stream)) == plain) << size;
        }
    }
}

TEST(CompressedMessage, IsNeverMadeOfAnEnvelopeOrOfNothing) {
    KivpMessageCompressionFilter filter(0x0001);
    EXPECT_THROW(KivpSecureMessage::create_from_header({})->write(filter), zelt::_rt::ZeltIllegalArgumentException);
    // No message was begun, so there is nothing to end.
    EXPECT_EQ(thrown_by([&] { filter.end_msg(); }).get_message(), "Unexpected ending of compression.");
}

TEST(CompressedMessage, AHostileStreamFailsAndLeavesTheFilterUsable) {
    const test::CapturedLog quiet;
    KivpMessageDecompressionFilter filter(20'000);
    const auto complaint = [&](Bytes stream) {
        return thrown_by<KivpException>([&] { open(filter, stream); }).get_message();
    };
    const Bytes plain = wire_of(*test::request());

    Bytes cut = deflated(plain);
    // The last byte belongs to the checksum that closes a zlib stream. All the data still
    // inflates, but the stream never reaches its end.
    cut.pop_back();
    EXPECT_EQ(complaint(cut), "Unexpected ending of inflater in decompression.");

    Bytes padded = plain;
    padded.push_back(0);
    EXPECT_THROW(open(filter, deflated(padded)), zelt::_rt::ZeltIllegalStateException);
    // Now thousands of bytes follow the message. This is below the filter's limit of 20,000, so it
    // is the length of the message itself that is exceeded.
    padded.resize(10'000);
    EXPECT_EQ(complaint(deflated(padded)), "A compressed message inflates beyond its length.");
    // Here the message is consistent, but its 30,000 characters go beyond the limit given to the
    // filter.
    EXPECT_EQ(complaint(deflated(wire_of(*test::text_block(std::string(30'000, 'x'))))),
              "A compressed message inflates beyond its length.");

    const Bytes asks_for_a_dictionary = test::from_hex(
        "78bb00000001"
        "0300");
    EXPECT_THROW(open(filter, asks_for_a_dictionary), zelt::_rt::ZeltStdException);
    EXPECT_THROW(open(filter, plain), zelt::util::zip::ZeltDataFormatException);
    // A valid stream of no bytes is not an error; it just holds no message.
    EXPECT_FALSE(open(filter, deflated({})));
    // The same filter still opens a good stream after all these failures.
    EXPECT_EQ(wire_of(*open(filter, deflated(plain))), plain);
}

}  // namespace
}  // namespace _kiv::proto::msg::filter
