/*
 * Runs the streaming deflater and inflater against zlib's own compress and uncompress, and against
 * each other where a dictionary is needed. The helpers hold the order of calls: hand over input,
 * call finish with the last of it, then take output until more input is wanted. Deflating ends
 * with a reset, so one deflater serves many messages, while inflating leaves the object as it
 * stopped, for the caller to question and reset.
 */
#include "runtime/io/compression.h"

#include <random>

#include <gmock/gmock.h>
#include <zlib.h>

#include "tests/support/hex.h"

namespace zelt::util::zip {
namespace {

using _rt::ZeltIllegalArgumentException;
using _rt::ZeltIllegalStateException;

constexpr std::uint32_t kBufferSize = 256;

// The generator starts from its default seed in each call, so equal lengths give equal bytes and a
// test can ask for its message again instead of keeping it. Such bytes hardly compress.
Bytes noise(std::size_t length) {
    Bytes bytes(length);
    std::ranges::generate(bytes, [random = std::mt19937()]() mutable { return static_cast<std::uint8_t>(random()); });
    return bytes;
}

void drain(ZeltDeflater& deflater, Bytes& output) {
    std::uint8_t piece[100];
    while (!deflater.needs_input())
        append(output, {piece, deflater.deflate(piece)});
}

// `output` brings what earlier drain() calls took from the same stream, so the result is whole
// even where the message began before this call.
Bytes deflated(ZeltDeflater& deflater, ByteView message, Bytes output = {}) {
    deflater.set_input(message);
    deflater.finish();
    drain(deflater, output);
    EXPECT_TRUE(deflater.finished());
    deflater.reset();
    return output;
}

Bytes inflated(ZeltInflater& inflater, ByteView stream, std::size_t chunk) {
    Bytes output;
    std::uint8_t piece[100];
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
        inflater.set_input(stream.subspan(at, std::min(chunk, stream.size() - at)));
        while (!inflater.finished() && !inflater.needs_input())
            append(output, {piece, inflater.inflate(piece)});
    }
    return output;
}

Bytes restored_by_zlib(ByteView stream) {
    Bytes output(100'000);
    uLongf length = output.size();
    EXPECT_EQ(uncompress(output.data(), &length, stream.data(), stream.size()), Z_OK);
    output.resize(length);
    return output;
}

// Among these lengths are those whose output falls just short of, fills and overflows the buffer.
TEST(Deflater, WritesWhatZlibReadsAtEveryLength) {
    const auto deflater = ZeltDeflater::create(6, kBufferSize);
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    for (std::size_t length = 0; length <= kBufferSize; ++length) {
        const Bytes stream = deflated(*deflater, noise(length));
        ASSERT_EQ(restored_by_zlib(stream), noise(length));
        // The totals run on across the reset in deflated(): after lengths 0 to 3 the deflater has
        // read 6 bytes.
        EXPECT_EQ(deflater->get_bytes_read(), read += length);
        EXPECT_EQ(deflater->get_bytes_written(), written += stream.size());
    }
}

TEST(Deflater, AppliesANewLevelToTheNextInput) {
    const Bytes text(kBufferSize, 'a');
    const auto deflater = ZeltDeflater::create(1, kBufferSize);
    deflater->set_level(9);
    // The top two bits of this byte give the class of the level, 3 in 0xDA. Level 1, with which
    // the deflater was created, would leave them 0.
    EXPECT_EQ(deflated(*deflater, text)[1], 0xDA) << "the header names the best compression";
    deflater->set_level(0);
    EXPECT_GT(deflated(*deflater, text).size(), text.size());

    // In mid-stream, with more held inside zlib than one step can flush.
    deflater->set_level(1);
    Bytes message = noise(8 * kBufferSize);
    Bytes stream;
    for (std::size_t at = 0; at < message.size(); at += kBufferSize) {
        deflater->set_input(ByteView(message).subspan(at, kBufferSize));
        drain(*deflater, stream);
    }
    // The stream is under way by now, its first part deflated at level 1, and deflated() below
    // adds the rest. zlib must read both parts as one message.
    deflater->set_level(9);
    append(message, text);
    EXPECT_EQ(restored_by_zlib(deflated(*deflater, text, stream)), message);
}

TEST(Deflater, RefusesMisuse) {
    EXPECT_THROW(ZeltDeflater::create(10, kBufferSize), ZeltIllegalArgumentException);
    const auto deflater = ZeltDeflater::create(-1, kBufferSize);
    Bytes buffer(kBufferSize);
    EXPECT_THROW(deflater->set_strategy(3), ZeltIllegalArgumentException);
    EXPECT_THROW(deflater->deflate(buffer), ZeltIllegalStateException);
    EXPECT_THROW(deflater->set_input(noise(kBufferSize + 1)), ZeltIllegalArgumentException);
    // After a first stream a dictionary is refused, even though deflated() has reset the deflater.
    deflated(*deflater, buffer);
    EXPECT_THROW(deflater->set_dictionary(buffer), ZeltIllegalStateException);
    deflater->finish();
    EXPECT_THROW(deflater->set_input(buffer), ZeltIllegalStateException);
    deflater->end();
    deflater->end();
}

TEST(Inflater, ReadsWhatZlibWroteInAnyChunks) {
    Bytes message = noise(500);
    message.resize(20 * kBufferSize, 'a');
    Bytes stream(message.size());
    uLongf length = stream.size();
    ASSERT_EQ(compress(stream.data(), &length, message.data(), message.size()), Z_OK);
    stream.resize(length);

    const auto inflater = ZeltInflater::create(kBufferSize);
    for (const std::size_t chunk : {1, 7, 256}) {
        EXPECT_EQ(inflated(*inflater, stream, chunk), message);
        EXPECT_TRUE(inflater->finished());
        inflater->reset();
    }
}

TEST(Inflater, NeverFinishesADamagedStream) {
    const Bytes hello = test::from_hex("789c cb48cdc9c90700 062c0215");
    const auto inflater = ZeltInflater::create(kBufferSize);
    EXPECT_EQ(text_of(inflated(*inflater, ByteView(hello).first(hello.size() - 1), kBufferSize)), "hello");
    EXPECT_FALSE(inflater->finished());
    // The call above held back the last byte of the checksum, which gave the whole text but no
    // finish. This one goes on with the same stream, and 0x16 in place of 0x15 completes a
    // checksum that doesn't match.
    EXPECT_THROW(inflated(*inflater, Bytes{0x16}, kBufferSize), ZeltDataFormatException);
    EXPECT_FALSE(inflater->finished());

    inflater->reset();
    EXPECT_EQ(text_of(inflated(*inflater, hello, kBufferSize)), "hello");
    EXPECT_TRUE(inflater->finished());
}

TEST(Inflater, GoesOnOnceItHasTheDictionary) {
    const ByteView dictionary = bytes_of("some common words");
    const auto deflater = ZeltDeflater::create(9, kBufferSize);
    deflater->set_dictionary(dictionary);
    const Bytes stream = deflated(*deflater, bytes_of("common words"));

    const auto inflater = ZeltInflater::create(kBufferSize);
    Bytes buffer(kBufferSize);
    EXPECT_THROW(inflater->set_dictionary(dictionary), ZeltIllegalStateException);
    inflater->set_input(stream);
    // The stream says that it needs a dictionary, so the inflater stops before any output. It
    // keeps its input, and the inflate() after set_dictionary() needs no second set_input().
    EXPECT_EQ(inflater->inflate(buffer), 0);
    ASSERT_TRUE(inflater->needs_dictionary());
    inflater->set_dictionary(dictionary);
    buffer.resize(inflater->inflate(buffer));
    EXPECT_EQ(text_of(buffer), "common words");
    EXPECT_EQ(inflater->get_bytes_read(), stream.size());
}

}  // namespace
}  // namespace zelt::util::zip
