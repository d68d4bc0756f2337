/*
 * Exercises a pooled memory copy, a pooled file read and timing counters kept in numbered slots.
 * Both pools are shared state behind free functions: a test initialises one, runs the parallel
 * call, compares the bytes that arrive and shuts the pool down, so that the next test starts
 * without it. Sizes lie around 16384 bytes, where the division of work changes.
 */
#include "runtime/core/std/parallel.h"

#include <array>

#include <gmock/gmock.h>

#include "runtime/core/scope_exit.h"
#include "runtime/core/std/timing.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::ContainsRegex;

// The period 251 does not divide 16384, so chunks that change places show: offset 0 holds 0,
// offset 16384 holds 69.
std::string pattern(std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(i % 251);
    return text;
}

TEST(CopyPool, CopiesExactlyTheLengthHoweverItDivides) {
    for (const bool poll : {true, false}) {
        ASSERT_EQ(zelt_copy_pool_initialise({.workers = 3, .poll = poll}), 0);
        for (const std::size_t length : {0, 1, 16384, 16385, 3 * 16384 - 1, 3 * 16384, 100'001}) {
            // Source and copy are one byte longer than the length. The '#' behind the copy must
            // survive, which catches a copy that runs over, even at length 0.
            const std::string source = pattern(length + 1);
            std::string copy(length + 1, '#');
            EXPECT_EQ(zelt_parallel_copy(copy.data(), source.data(), length), copy.data());
            EXPECT_TRUE(copy == source.substr(0, length) + '#') << length;
        }
        zelt_copy_pool_shut_down();
    }
}

TEST(CopyPool, ServesUntilItsLastUserLeaves) {
    char byte = 0;
    // Two initialisations count as two users. The first shutdown leaves the pool serving; after
    // the second a copy returns null and `byte` keeps its 'a'.
    ASSERT_EQ(zelt_copy_pool_initialise({.direct = true}), 0);
    ASSERT_EQ(zelt_copy_pool_initialise({}), 0);
    zelt_copy_pool_shut_down();
    EXPECT_EQ(zelt_parallel_copy(&byte, "a", 1), &byte);
    zelt_copy_pool_shut_down();
    EXPECT_EQ(zelt_parallel_copy(&byte, "b", 1), nullptr);
    EXPECT_EQ(byte, 'a');
}

TEST(ReadPool, ReadsEachShareFromItsOwnStream) {
    constexpr std::size_t kItemSize = 2;
    constexpr std::size_t kItems = 40'001;
    const test::TempDir folder;
    const std::string content = pattern(kItemSize * kItems);
    const std::string path = folder.write("data", content);
    const std::array streams{std::fopen(path.c_str(), "r"), std::fopen(path.c_str(), "r"),
                             std::fopen(path.c_str(), "a")};
    // The pool goes before the streams, so that no worker can still hold a stream that is closed.
    const zelt::ScopeExit clean_up([&] {
        zelt_read_pool_shut_down();
        for (std::FILE* stream : streams)
            std::fclose(stream);
    });
    ASSERT_EQ(zelt_read_pool_initialise({.workers = 2, .poll = false}), 0);

    std::string buffer(content.size(), '\0');
    const auto read = [&](std::size_t first_stream, std::size_t minimum_workers) {
        return zelt_parallel_read(buffer.data(), kItemSize, kItems, std::span(streams).subspan(first_stream),
                                  minimum_workers);
    };
    // The first worker takes 20'001 of the 40'001 items. The caller places each stream itself, so
    // the second has to stand at byte 40'002.
    std::fseek(streams[1], kItemSize * 20'001, SEEK_SET);
    EXPECT_EQ(read(0, 2), std::ssize(content));
    EXPECT_TRUE(buffer == content);

    // Nothing is rewound: the first stream has 40'000 bytes left for its share of 40'002, the
    // second none. A short read returns its count, not an error.
    EXPECT_EQ(read(0, 2), kItemSize * 20'000) << "both streams reach their end";
    EXPECT_EQ(read(0, 3), -1) << "too few workers";
    EXPECT_EQ(read(2, 1), -1) << "too few streams";
    EXPECT_EQ(read(1, 2), -1) << "a stream that cannot be read";
}

TEST(ReadPool, DealsOutWholeChunksWhereAnEvenShareWouldBeSmaller) {
    constexpr std::size_t kChunk = 16384;
    // An even share of these 20'000 bytes would be 10'000, less than a chunk, so the split is
    // 16384 and 3616.
    constexpr std::size_t kItems = kChunk + 3616;
    const test::TempDir folder;
    const std::string content = pattern(kItems);
    const std::string path = folder.write("data", content);
    const std::array streams{std::fopen(path.c_str(), "r"), std::fopen(path.c_str(), "r")};
    const zelt::ScopeExit clean_up([&] {
        zelt_read_pool_shut_down();
        for (std::FILE* stream : streams)
            std::fclose(stream);
    });
    ASSERT_EQ(zelt_read_pool_initialise({.workers = 2, .poll = false}), 0);
    std::string buffer(kItems, '\0');

    // The first worker reads a whole chunk, the second what is left from where its stream stands.
    std::fseek(streams[1], kChunk, SEEK_SET);
    EXPECT_EQ(zelt_parallel_read(buffer.data(), 1, kItems, streams, 2), std::ssize(content));
    EXPECT_TRUE(buffer == content);

    // Less than a chunk in all: the second worker gets nothing and leaves its stream alone.
    std::rewind(streams[0]);
    std::rewind(streams[1]);
    buffer.assign(kItems, '#');
    EXPECT_EQ(zelt_parallel_read(buffer.data(), 1, 100, streams, 2), 100);
    EXPECT_TRUE(buffer == content.substr(0, 100) + std::string(kItems - 100, '#'));
    EXPECT_EQ(std::ftell(streams[1]), 0);
}

TEST(TimingCounters, CountPerSlot) {
    using namespace std::chrono_literals;
    // A start 1000 s back gives a long lap without waiting. The lap moves `start` to now, so the
    // stop adds almost nothing: about 1000 s in 2 times, a mean of 500 s. Were `start` left alone,
    // the total would be 2000 s.
    zelt_time_point start = zelt_gettimeofday() - 1000s;
    zelt_stopwatch_lap(start, 3);
    zelt_stopwatch_stop(start, 3);
    // This index is the first beyond the slots; it must add no line to the printout.
    zelt_stopwatch_stop(start, kZeltTimingSlots);
    zelt_timed_sleep(1us, 15);

    testing::internal::CaptureStdout();
    zelt_print_sleep_counters();
    zelt_print_stopwatch_counters();
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_THAT(text, ContainsRegex(R"(USLEEP_STAT\[15]:[0-9]+ usec / 1 times)"));
    EXPECT_THAT(text, ContainsRegex(R"(SW_STAT\[3]:10[0-9]{8} usec / 2 times \(5[0-9]{8}.[0-9]+, max=10[0-9]{8}\))"));
    EXPECT_EQ(test::lines_of(text).size(), 2 * (1 + kZeltTimingSlots));
}

}  // namespace
