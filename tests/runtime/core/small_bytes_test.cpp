#include "runtime/core/small_bytes.h"

#include <gmock/gmock.h>

namespace zelt {
namespace {

using Small = SmallBytes<8>;

Bytes counting(std::size_t size, std::uint8_t from = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(from + i);
    return bytes;
}

Bytes bytes_in(const Small& small) {
    return {small.begin(), small.end()};
}

// Each length on each side of the room in place, and far beyond it.
constexpr std::size_t kLengths[] = {0, 1, 7, 8, 9, 16, 300};

TEST(SmallBytes, HoldsStringsOfEveryLengthThroughCopiesAndMoves) {
    for (const std::size_t length : kLengths) {
        SCOPED_TRACE(length);
        const Bytes expected = counting(length);
        Small original(expected.begin(), expected.end());
        EXPECT_EQ(bytes_in(original), expected);
        EXPECT_EQ(ByteView(original).size(), length);

        Small copy(original);
        EXPECT_EQ(bytes_in(copy), expected);
        Small moved(std::move(copy));
        EXPECT_EQ(bytes_in(moved), expected);
        EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)

        // Over every other length, so that each store goes from the heap to in place and back.
        for (const std::size_t earlier : kLengths) {
            const Bytes other = counting(earlier, 100);
            Small assigned(other.begin(), other.end());
            assigned = original;
            EXPECT_EQ(bytes_in(assigned), expected);
            Small taken(other.begin(), other.end());
            taken = Small(expected.begin(), expected.end());
            EXPECT_EQ(bytes_in(taken), expected);
        }
        const Small& itself = original;
        original = itself;
        EXPECT_EQ(bytes_in(original), expected);
        original.clear();
        EXPECT_TRUE(original.empty());
    }
}

TEST(SmallBytes, ResizesAsBytesDoAcrossItsRoom) {
    for (const std::size_t from : kLengths) {
        for (const std::size_t to : kLengths) {
            for (const std::size_t again : kLengths) {
                SCOPED_TRACE(testing::Message() << from << " to " << to << " to " << again);
                Bytes expected = counting(from);
                Small small(expected.begin(), expected.end());
                small.resize(to);
                expected.resize(to);
                ASSERT_EQ(bytes_in(small), expected);
                // Where it grows again, it has zeros, not the bytes that were cut off.
                small.resize(again);
                expected.resize(again);
                ASSERT_EQ(bytes_in(small), expected);
            }
        }
    }
}

}  // namespace
}  // namespace zelt
