#include "runtime/core/printable.h"

#include <clocale>
#include <cstdlib>
#include <random>

#include <gmock/gmock.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace test {
namespace {

using _kiv::driver::remove::interaction::append_unit_mark;
using _kiv::driver::remove::interaction::printable;
using _kiv::driver::remove::interaction::printable_bound;
using _kiv::driver::remove::interaction::put_printable;

constexpr UChar32 kLastC1 = 0x9F;

/// The reading that the documents give, written apart from the code.
std::string unescaped(std::string_view shown) {
    std::string name;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        if (shown[at] != '\\') {
            name += shown[at];
        } else if (shown[++at] == 'x') {
            name += static_cast<char>(std::stoi(std::string(shown.substr(at + 1, 2)), nullptr, 16));
            at += 2;
        } else if (shown[at] == 'u' || shown[at] == 'U') {
            // The mark of a code unit.
            const std::size_t size = shown[at] == 'u' ? 5 : 9;
            name += '\0' + std::string(shown.substr(at, size));
            at += size - 1;
        } else {
            name += shown[at] == 'n' ? '\n' : shown[at] == 't' ? '\t' : shown[at];
        }
    }
    return name;
}

/// Nothing in it starts a line or moves a cursor, and all of it is UTF-8 that the C library reads.
bool is_harmless(const std::string& shown) {
    for (std::size_t at = 0; at < shown.size(); ++at) {
        const auto byte = static_cast<unsigned char>(shown[at]);
        const auto next = static_cast<unsigned char>(shown[at + 1]);
        if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F))
            return false;
    }
    return std::mbstowcs(nullptr, shown.c_str(), 0) != static_cast<std::size_t>(-1);
}

TEST(Printable, ShowsEachNameOneWayAndOnlyThatName) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"a\nb", "a\\nb"},
        {"a?b", "a?b"},
        {"a\\nb", "a\\\\nb"},
        {"tab\there", "tab\\there"},
        {"\r\x1B[2J\a\x7F", "\\x0D\\x1B[2J\\x07\\x7F"},
        {{"nul\0", 4}, "nul\\x00"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x8D", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x8D"},
        {"c1\xC2\x9B\xC2\x85", "c1\\xC2\\x9B\\xC2\\x85"},
        {"\xC2\xA0", "\xC2\xA0"},
        {"bad\xFF\xFE", "bad\\xFF\\xFE"},
        {"cut\xE2\x82", "cut\\xE2\\x82"},
        {"overlong\xC0\xAF", "overlong\\xC0\\xAF"},
        {"surrogate\xED\xA0\x80", "surrogate\\xED\\xA0\\x80"},
        {"beyond\xF4\x90\x80\x80", "beyond\\xF4\\x90\\x80\\x80"},
        {"lone\x80\xC3\xA9", "lone\\x80\xC3\xA9"},
        // Invisible, or turning round what follows: byte by byte, like any byte that is not shown.
        {"a\u200Bb", "a\\xE2\\x80\\x8Bb"},
        {"x\u202Etxt.exe", "x\\xE2\\x80\\xAEtxt.exe"},
        {"\uFEFFbom", "\\xEF\\xBB\\xBFbom"},
        {"soft\u00ADhyphen", "soft\\xC2\\xADhyphen"},
        {"line\u2028para\u2029", "line\\xE2\\x80\\xA8para\\xE2\\x80\\xA9"},
        {"tag\U000E007F", "tag\\xF3\\xA0\\x81\\xBF"},
        // Their neighbours are seen.
        {"hair\u200Adash\u2010", "hair\u200Adash\u2010"},
        // The marks of code units, and what only looks like one.
        {{"A\0uD841", 7}, "A\\uD841"},
        {{"\0U0011000A", 10}, "\\U0011000A"},
        {{"\0u??D8", 6}, "\\u??D8"},
        {"\\uD841", "\\\\uD841"},
        {{"\0uD84", 5}, "\\x00uD84"},
        {{"\0ud841", 6}, "\\x00ud841"},
        {{"\0U000D841", 9}, "\\x00U000D841"},
        {{"\0\0uD841", 7}, "\\x00\\uD841"},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(printable(name), shown);
        EXPECT_EQ(unescaped(shown), name);
    }
}

TEST(Printable, ComesBackAsItWasAndHarmlessFromAnyBytes) {
    const std::string locale = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    std::mt19937 random(22);
    for (int round = 0; round < 20000; ++round) {
        std::string name(random() % 12, '\0');
        for (char& byte : name)
            byte = static_cast<char>(random() % 4 ? random() % 256 : "\\\n\t\xC2\x9B\xE2\x82\xAC"[random() % 8]);
        const std::string shown = printable(name);
        ASSERT_EQ(unescaped(shown), name);
        ASSERT_TRUE(is_harmless(shown)) << shown;
    }
    // Pieces of marks, of escapes and of the characters beside them, so that each meets each.
    constexpr std::string_view kPieces[] = {{"\0", 1}, "u", "U", "D8", "4", "?", "\\", "x", "\xC3", "\xA9", "\n"};
    for (int round = 0; round < 20000; ++round) {
        std::string name;
        for (std::size_t pieces = random() % 10; pieces != 0; --pieces)
            name += kPieces[random() % std::size(kPieces)];
        const std::string shown = printable(name);
        ASSERT_EQ(unescaped(shown), name);
        ASSERT_TRUE(is_harmless(shown)) << shown;
    }
    std::setlocale(LC_CTYPE, locale.c_str());
}

// Unicode's own tables, as ICU has them, decide which characters are seen: all but the format characters and the
// line and paragraph separators.
TEST(Printable, ShowsEveryCharacterAsItIsButThoseThatAreNotSeen) {
    for (UChar32 character = kLastC1 + 1; character <= 0x10FFFF; ++character) {
        const auto type = static_cast<UCharCategory>(u_charType(character));
        if (type == U_UNASSIGNED || type == U_SURROGATE)
            continue;
        char bytes[U8_MAX_LENGTH];
        std::int32_t size = 0;
        U8_APPEND_UNSAFE(bytes, size, character);
        const std::string name(bytes, static_cast<std::size_t>(size));
        const bool unseen = type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
        ASSERT_EQ(printable(name) != name, unseen) << std::hex << character;
    }
}

// A unit is written in host order, which is little-endian here; each digit of a byte that did not come is "?".
TEST(Printable, ShowsTheMarkOfACodeUnitByItsValue) {
    const struct {
        std::string_view bytes;
        std::size_t unit_size;
        const char* shown;
    } cases[] = {
        {"\x41\xD8", 2, "A\\uD841"},
        {{"\0\0", 2}, 2, "A\\u0000"},
        {"\xD8", 2, "A\\u??D8"},
        {{"\0\0\x11\0", 4}, 4, "A\\U00110000"},
        {"\xFF\xFF\xFF\xFF", 4, "A\\UFFFFFFFF"},
        {{"\x41\xD8\0", 3}, 4, "A\\U??00D841"},
        {"\x41", 4, "A\\U??????41"},
    };
    for (const auto& [bytes, unit_size, shown] : cases) {
        std::string text = "A";
        append_unit_mark(text, zelt::bytes_of(bytes), unit_size);
        EXPECT_EQ(printable(text), shown);
    }
}

// A line takes a plain name a word of eight bytes at a time. Whatever byte breaks that, wherever it stands, the line
// shows the name as `printable` does, and writes only within the room that it is given.
TEST(Printable, PutsANameIntoALineAsItShowsIt) {
    const auto put = [](std::string_view name) {
        std::string room(printable_bound(name.size()) + 8, '#');
        char* end = put_printable(room.data(), name);
        EXPECT_EQ(room.substr(printable_bound(name.size())), "########") << name;
        return std::string(room.data(), end);
    };
    const std::string_view odd_ones[] = {"\x1F",     "\x7F",         "\\", "\x80", "\xFF",        "\n",
                                         "\xC3\xA9", "\xE2\x82\xAC", " ",  "~",    {"\0uD841", 6}};
    for (std::size_t size = 0; size <= 25; ++size) {
        EXPECT_EQ(put(std::string(size, 'n')), std::string(size, 'n'));
        for (std::size_t at = 0; at <= size; ++at) {
            for (const std::string_view odd : odd_ones) {
                std::string name(size, 'n');
                name.insert(at, odd);
                ASSERT_EQ(put(name), printable(name)) << size << " " << at << " " << odd;
            }
        }
    }
    std::mt19937 random(23);
    for (int round = 0; round < 20000; ++round) {
        std::string name(random() % 40, '\0');
        for (char& byte : name)
            byte = static_cast<char>(random() % 8 ? 0x20 + random() % 0x5F : random() % 256);
        ASSERT_EQ(put(name), printable(name));
    }
}

}  // namespace
}  // namespace test
