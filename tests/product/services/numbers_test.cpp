#include <algorithm>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "product/services/util/hex8.h"
#include "product/services/util/number_in_bytes_or_bits.h"
#include "product/services/util/sequence_generator.h"
#include "runtime/core/exception.h"

namespace {

using _kiv::util::KivuSequenceGenerator;
using testing::ElementsAre;
using Number = _kiv::util::KivuNumberInBytesOrBits;

TEST(Sizes, AreReadInBytesOrBits) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"64K", 65536},   {"10mb", 10485760}, {"7B", 7},          {"999999999999", 999999999999}, {"100Mbit", 12500000},
        {"12kbit", 1500}, {"15bit", 1},       {"8E", 1ULL << 63}, {"8Ebit", 1000000000000000000},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Number::parse_number(text), bytes) << text;
    for (const char* text : {"9E", "9Ebit", "1.5G", "-1", "K", "", "1000000000000", "1 K", "1KiB", "16385P"})
        EXPECT_EQ(Number::parse_number(text), 0U) << text;

    EXPECT_EQ(Number::parse_number("9EB", Number::Excess::kClamp), 1ULL << 63);
    EXPECT_EQ(Number::parse_number("11Ebit", Number::Excess::kClamp), 1250000000000000000U);
}

TEST(Sizes, AreReadInTheSyntaxOfRsync) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"", 0},        {"3", 3072},       {"3b", 3},       {"2M", 2097152}, {"2MB", 2000000},
        {"2KiB", 2048}, {"1.5m", 1572864}, {"4KB-1", 3999}, {"1+1", 1025},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Number::parse_number_in_rsync_format(text, 1), bytes) << text;
    for (const char* text : {"-1", "1Ki", "1BB", "1KBi", "1E", "1K+2", "9000P", "9000.0P", "99999999999999999999"})
        EXPECT_THROW(Number::parse_number_in_rsync_format(text, 1), zelt::_rt::ZeltIllegalArgumentException) << text;
}

TEST(Sizes, ArePrintedCutAndNotRounded) {
    EXPECT_EQ(Number::format_number(-1234567, Number::Style::kPlain), "-1234567");
    EXPECT_THAT(Number::format_float_number(2.999F, Number::Style::kPlain).value(), testing::MatchesRegex("2[.,]99"));
    EXPECT_EQ(Number::shorten_grouped_number("1,239,567"), "1.23M");
    EXPECT_EQ(Number::shorten_grouped_number("18,446,744,073,709,551,615"), "18.44E");
    EXPECT_EQ(Number::shorten_grouped_number("999.75"), "999");
    EXPECT_EQ(Number::shorten_grouped_number("1,000,000,000,000,000,000,000"), std::nullopt);
}

TEST(Hex8, IsExactlyEightUpperCaseDigits) {
    EXPECT_EQ(kiv_u32_to_hex8(255), "000000FF");
    EXPECT_EQ(kiv_hex8_to_u32("800000FF"), 0x800000FF);
    EXPECT_EQ(kiv_hex8_to_u32("00000FF"), std::nullopt);
    EXPECT_EQ(kiv_hex8_to_u32("000000FG"), std::nullopt);
}

std::vector<std::uint32_t> first_four(KivuSequenceGenerator generator) {
    return {generator.next(), generator.next(), generator.next(), generator.next()};
}

TEST(SequenceGenerator, WrapsAtItsMaximumAndBeforeItsPrefix) {
    EXPECT_THAT(first_four({3, 256}), ElementsAre(257, 258, 259, 257));
    EXPECT_THAT(first_four({100, 4}), ElementsAre(5, 6, 7, 5));
    EXPECT_THROW(first_four({100, 1}), zelt::_rt::ZeltIllegalStateException);

    KivuSequenceGenerator generator;
    generator.next();
    EXPECT_EQ(generator.clone()->next(), 2U);
}

TEST(SequenceGenerator, GivesThreadsThatTakeAtOnceEachNumberOnce) {
    constexpr std::uint32_t kEach = 20'000;
    KivuSequenceGenerator generator;
    std::vector<std::uint32_t> taken[2];
    {
        std::jthread threads[2];
        for (int i = 0; i < 2; ++i)
            threads[i] = std::jthread([&, i] {
                for (std::uint32_t n = 0; n < kEach; ++n)
                    taken[i].push_back(generator.next());
            });
    }
    std::vector<std::uint32_t> all = taken[0];
    all.insert(all.end(), taken[1].begin(), taken[1].end());
    std::ranges::sort(all);
    for (std::uint32_t n = 0; n < 2 * kEach; ++n)
        ASSERT_EQ(all[n], n + 1);
    // Each thread sees its own numbers rise.
    EXPECT_TRUE(std::ranges::is_sorted(taken[0]) && std::ranges::is_sorted(taken[1]));
}

}  // namespace
