/*
 * Loads and stores integers of one to eight bytes in both byte orders and compares them with one
 * fixed byte sequence.
 */
#include "runtime/core/bytes.h"

#include <algorithm>
#include <array>

#include <gmock/gmock.h>

namespace zelt {
namespace {

// No two bytes are equal, so a swapped or skipped byte changes the result.
constexpr std::array<std::uint8_t, 8> kBytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

template <std::unsigned_integral T>
void expect_both_orders(T big, T little) {
    SCOPED_TRACE(sizeof(T));
    EXPECT_EQ(load_big_endian<T>(kBytes.data()), big);
    EXPECT_EQ(load_little_endian<T>(kBytes.data()), little);

    std::array<std::uint8_t, 8> stored{};
    store_big_endian(stored.data(), big);
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + sizeof(T), kBytes.begin()));
    // Cleared so that bytes left by the big-endian store cannot pass for those of the next one.
    stored.fill(0);
    store_little_endian(stored.data(), little);
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + sizeof(T), kBytes.begin()));
    // A store must not touch anything beyond the width of its type.
    EXPECT_TRUE(std::all_of(stored.begin() + sizeof(T), stored.end(), [](std::uint8_t byte) { return byte == 0; }));
}

TEST(ByteOrder, LoadsAndStoresEveryWidthBothWays) {
    expect_both_orders<std::uint8_t>(0x01, 0x01);
    expect_both_orders<std::uint16_t>(0x0123, 0x2301);
    expect_both_orders<std::uint32_t>(0x01234567, 0x67452301);
    expect_both_orders<std::uint64_t>(0x0123456789ABCDEF, 0xEFCDAB8967452301);
    static_assert(load_big_endian<std::uint32_t>(kBytes.data()) == 0x01234567);
}

}  // namespace
}  // namespace zelt
