/*
 * Checks how names pass between a host charset and a peer's code page, how a leading tilde is
 * expanded, and that an exception's reason survives copying. The converter tests run small tables
 * through convert and invert, printing the charset and code page of a failing row. Strict
 * conversion must throw rather than alter a name, while the lenient form may shorten it. Nothing
 * is shared between the tests.
 */
#include <gtest/gtest.h>

#include "protocol/session/paths/driver_exception.h"
#include "protocol/session/paths/path_rules.h"
#include "protocol/session/paths/string_converter.h"

namespace _kiv::driver {
namespace {

using namespace std::string_literals;
using zelt::bytes_of;
using zelt::text_of;
using enum zelt::lang::Conversion;

constexpr std::uint16_t kUtf8 = 65001;
constexpr std::uint16_t kUtf16 = 1200;
constexpr std::uint16_t kAscii = 1;

// Each row runs both ways, so the wire bytes must also give back exactly the text they came from.
TEST(StringConverter, CarriesANameThroughEachCodePage) {
    const struct {
        const char* host;
        std::uint16_t code_page;
        std::string text;
        // The rows with NUL bytes need the s suffix, since a plain literal would end at the first
        // NUL. The letter C3 A9 becomes the one 16-bit unit E9 00, so "a\0\xE9\0"s is four bytes.
        std::string wire;
    } cases[] = {
        {"UTF-8", kUtf8, "d/\xC3\xA9", "d/\xC3\xA9"},
        {"utf8", kUtf8, "d/\xFF", "d/\xFF"},
        // A name that is no UTF-8, as one in Latin-1, is its bytes to either spelling.
        {"UTF-8", kUtf8, "d/\xE9\xFF", "d/\xE9\xFF"},
        {"ISO-8859-1", kUtf8, "\xE9", "\xC3\xA9"},
        {"UTF-8", kUtf16, "a\xC3\xA9", "a\0\xE9\0"s},
        {"UTF-8", 12000, "a", "a\0\0\0"s},
        {"UTF-8", kAscii, "a", "a"},
    };
    for (const auto& [host, code_page, text, wire] : cases) {
        const KivdStringConverter converter(host, code_page);
        EXPECT_EQ(text_of(converter.convert(text).get_data()), wire) << host << " " << code_page;
        EXPECT_EQ(converter.invert(bytes_of(wire)), text) << host << " " << code_page;
    }
}

TEST(StringConverter, RefusesToTurnOneNameIntoAnother) {
    const KivdStringConverter utf8("UTF-8", kUtf8);
    const KivdStringConverter identity("UTF8", kUtf8);
    const KivdStringConverter utf16("UTF-8", kUtf16);

    EXPECT_THROW(KivdStringConverter("UTF-8", kAscii).convert("dir/\xC3\xA9"), KivdException);
    // Eight bytes make four units, of which the third is NUL. It must be refused, not end the name
    // at "d/".
    EXPECT_THROW(utf16.invert(bytes_of("d\0/\0\0\0x\0"s)), KivdException);
    // Five bytes leave half a unit at the end.
    EXPECT_THROW(utf16.invert(bytes_of("d\0/\0x"s)), KivdException);
    EXPECT_THROW(utf16.convert("dir/\xE9"), KivdException);
    // The limit applies to the converted form: 40,000 letters become 80,000 bytes, though the text
    // itself would fit.
    EXPECT_THROW(utf16.convert(std::string(40'000, 'a')), KivdTextTooLongException);
    for (const KivdStringConverter* converter : {&utf8, &identity}) {
        EXPECT_THROW(converter->convert("dir/\0x"s), KivdException);
        EXPECT_THROW(converter->invert(bytes_of("dir/\0x"s)), KivdException);
        EXPECT_THROW(converter->convert(std::string(65'536, 'a')), KivdTextTooLongException);
        EXPECT_EQ(converter->convert(std::string(65'535, 'a')).get_size(), 65'535);
    }

    // The letter that ASCII lacks is dropped without a substitute, and what follows it is kept.
    EXPECT_EQ(text_of(KivdStringConverter("UTF-8", kAscii).convert("a\xC3\xA9.", kLenient).get_data()), "a.");
    // Where the strict form throws at a NUL, the lenient one ends the name there.
    EXPECT_EQ(utf8.invert(bytes_of("a\0b"s), kLenient), "a");
}

TEST(StringConverter, NoTextTakesMoreThanItsBoundOnceConverted) {
    const struct {
        const char* host;
        std::uint16_t code_page;
        std::string text;
        zelt::lang::Conversion conversion;
        // Whether the row reaches the bound exactly, which shows that the factor is no larger than
        // it must be. The mixed row has 2 + 3 + 4 = 9 bytes of UTF-8 and needs 2 + 2 + 4 = 8 in
        // UTF-16, well under 2 * 9 = 18.
        bool at_bound;
    } cases[] = {
        {"UTF-8", kUtf8, "a\xFF", kStrict, true},
        {"UTF-8", kAscii, "a", kStrict, true},
        {"UTF-8", kUtf16, "a", kStrict, true},
        {"UTF-8", kUtf16, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", kStrict, false},
        {"UTF-8", kUtf16, "\xFF", kBytesKept, true},
        {"UTF-8", 12000, "a", kStrict, true},
        {"UTF-8", 12000, "\xFF", kBytesKept, true},
        {"WINDOWS-1252", kUtf8, "\x80", kStrict, true},
        {"ISO-8859-1", kUtf16, "\xE9", kStrict, true},
    };
    for (const auto& [host, code_page, text, conversion, at_bound] : cases) {
        const KivdStringConverter converter(host, code_page);
        const std::size_t bound = converter.max_bytes_per_host_byte() * text.size();
        const std::size_t size = converter.convert(text, conversion).get_size();
        EXPECT_LE(size, bound) << host << " " << code_page;
        EXPECT_EQ(size == bound, at_bound) << host << " " << code_page;
    }
}

TEST(StringConverter, NeedsAKnownCodePageAndANarrowHost) {
    EXPECT_THROW(KivdStringConverter("UTF-8", 20127), zelt::_rt::ZeltIllegalArgumentException);
    EXPECT_THROW(KivdStringConverter("utf16", kUtf16).convert("a"), zelt::_rt::ZeltIllegalStateException);
}

TEST(ExpandTilde, TouchesOnlyTheHomeItself) {
    EXPECT_EQ(expand_tilde("~", "/home/al"), "/home/al");
    EXPECT_EQ(expand_tilde("~/x", "/home/al"), "/home/al/x");
    EXPECT_EQ(expand_tilde("~2", "/home/al"), "~2");
    // An empty home matters only when there is a leading tilde to replace, as in the next case.
    EXPECT_EQ(expand_tilde("a/~", ""), "a/~");
    EXPECT_THROW(expand_tilde("~/x", ""), KivdException);
}

TEST(KivdException, CopiesKeepTheReason) {
    // The inner exception is a temporary that is gone after this statement, so the outer one must
    // hold a copy of its full type. A copy cut down to the base would make the dynamic_cast throw.
    const zelt::_rt::ZeltException outer("outer", KivdException("inner", reason::kFileNotFound));
    EXPECT_EQ(dynamic_cast<const KivdException&>(outer.get_cause()).get_reason(), reason::kFileNotFound);
}

}  // namespace
}  // namespace _kiv::driver
