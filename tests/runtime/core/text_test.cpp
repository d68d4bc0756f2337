/*
 * Checks the text functions of the runtime: string edits, line reading, locale names, conversion
 * between encoded bytes and wide strings, Base64, binary readers, a hash and dates. Many tests run
 * a table of cases through one function, with bytes spelled as hex so that ill-formed text can be
 * written down. The charset tests turn on the conversion mode: strict throws at what it cannot
 * read, lenient gives a shorter text, and the mode that keeps bytes maps an unreadable byte to a
 * surrogate and back.
 */
#include <sstream>

#include <gmock/gmock.h>

#include "runtime/core/charset.h"
#include "runtime/core/date_time.h"
#include "runtime/core/exception.h"
#include "runtime/core/std/base64.h"
#include "runtime/core/std/binary.h"
#include "runtime/core/strings.h"
#include "tests/support/hex.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace zelt::_rt {
namespace {

using lang::Conversion;
using lang::ZeltLocale;
using lang::ZeltWideString_;
using test::from_hex;
using test::to_hex;
using testing::ElementsAre;

TEST(Strings, SplitKeepsEmptyFieldsButOpensNoneAtTheEnd) {
    std::vector<std::string_view> fields;
    // The cursor shrinks with each call until no field is left. There is an empty field before the
    // first comma and one between ";" and ",", but none after the last comma.
    for (std::string_view cursor = ",a;,b,", field; zelt_strsep_any(cursor, ",;", field);)
        fields.push_back(field);
    EXPECT_THAT(fields, ElementsAre("", "a", "", "b"));
}

TEST(Strings, ReplacementsTouchOnlyTheirPlace) {
    // The replacement "aa" contains the searched "a", so a function that searched its own output
    // again would count too many or never end. An empty search matches nowhere, and the prefix and
    // suffix forms look only at their own end of the text.
    const struct {
        decltype(zelt_replace_all)& replace;
        std::string text, search, result;
        std::size_t count;
    } cases[] = {
        {zelt_replace_all, "a-a", "a", "aa-aa", 2},  {zelt_replace_all, "a", "", "a", 0},
        {zelt_replace_first, "a-a", "a", "aa-a", 1}, {zelt_replace_last, "a-a", "a", "a-aa", 1},
        {zelt_replace_prefix, "-a", "a", "-a", 0},   {zelt_replace_suffix, "a-", "a", "a-", 0},
        {zelt_replace_suffix, "-a", "a", "-aa", 1},
    };
    for (const auto& each : cases) {
        std::string text = each.text;
        EXPECT_EQ(each.replace(text, each.search, "aa"), each.count);
        EXPECT_EQ(text, each.result);
    }
}

TEST(Strings, SmallEditsHoldAtTheirBorders) {
    // The literal is a tab followed by "ab": trimming removes spaces and stops at the tab.
    EXPECT_EQ(zelt_trim("  \tab  "), "\tab");
    EXPECT_EQ(zelt_trim("   "), "");
    EXPECT_EQ(zelt_strip_dot_slash("./a"), "a");
    // Nothing would be left of the name without its "./", so it stays.
    EXPECT_EQ(zelt_strip_dot_slash("./"), "./");
    EXPECT_LT(zelt_strcasecmp("ab", "ABC"), 0);
    // These bytes differ by 0x20, as the two cases of an ASCII letter do, but folding stops at
    // ASCII.
    EXPECT_FALSE(equals_ignore_case("\xC9", "\xE9"));
    EXPECT_EQ(format_text("%300d", 7), std::string(299, ' ') + "7");

    char buffer[3] = "xx";
    // "abc" needs four bytes with its NUL and the buffer has three. The call refuses and leaves
    // the buffer as it was instead of copying a part.
    EXPECT_EQ(zelt_strcpy_s(buffer, "abc"), EINVAL);
    EXPECT_STREQ(buffer, "xx");
}

TEST(Strings, NumbersKeepTheirPointUnderADecimalCommaLocale) {
    const test::TempDir dir;
    // The locale is built on the spot, so the test does not depend on which ones the machine has
    // installed.
    dir.write("comma.def", "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
    std::string characters = "CHARMAP\n";
    for (int c = 0; c < 128; ++c)
        characters += format_text("<U%04X> \\x%02x\n", c, c);
    dir.write("ascii.map", "<code_set_name> ASCII\n" + characters + "END CHARMAP\n");
    // With -c, localedef writes its output in spite of warnings; this definition has nothing but
    // the numeric category.
    test::run({"localedef", "-c", "-i", "./comma.def", "-f", "./ascii.map", "./comma"}, {.directory = dir.path()});

    // LOCPATH and the locale change only in the child. The "1,5" from printf proves that the comma
    // is in force, without which the point in the second number would prove nothing.
    test::Process child([&] {
        setenv("LOCPATH", dir.path().c_str(), 1);
        std::setlocale(LC_NUMERIC, "comma");
        std::printf("%.1f %s", 1.5, zelt_to_string(1.5).c_str());
        return 0;
    });
    EXPECT_EQ(child.wait().out, "1,5 1.500000");
}

TEST(Strings, LinesOfAnyLengthPassThroughASmallBuffer) {
    char content[] = "01234567\r\nlast";
    char buffer[4];
    std::string first, second;

    // Read as fgets does, three characters at a time, the first line comes as "012", "345", "67\r"
    // and "\n". The \r and \n fall into different pieces and both still have to go. The size
    // leaves out the literal's NUL.
    std::FILE* file = fmemopen(content, sizeof content - 1, "r");
    EXPECT_FALSE(zelt_read_line(*file, first, buffer).end_or_error);
    // The last line has no newline, so its text arrives together with the end flag. A caller that
    // stops at the flag must use the text first.
    EXPECT_TRUE(zelt_read_line(*file, second, buffer).end_or_error);
    std::fclose(file);
    EXPECT_THAT((std::array{first, second}), ElementsAre("01234567", "last"));

    std::istringstream stream("0123456789\nlast");
    first = second = "";
    // std::istream::getline sets failbit when a line does not fit the buffer. That is not the end
    // of the input and must not be reported as such.
    EXPECT_FALSE(getline_str_is(stream, first, buffer).end_or_error);
    EXPECT_TRUE(getline_str_is(stream, second, buffer).end_or_error);
    EXPECT_THAT((std::array{first, second}), ElementsAre("0123456789", "last"));
}

TEST(Locale, SplitsItsName) {
    // The order is language, territory, codeset, modifier. A part that is absent gives an empty
    // string, but a codeset after the modifier is an error.
    const auto parts = [](const char* name) {
        const ZeltLocale locale{std::string(name)};
        return std::array{locale.get_language(), locale.get_territory(), locale.get_codeset(), locale.get_modifier()};
    };
    EXPECT_THAT(parts("en_US.UTF-8@euro"), ElementsAre("en", "US", "UTF-8", "euro"));
    EXPECT_THAT(parts("de_DE@euro"), ElementsAre("de", "DE", "", "euro"));
    EXPECT_THAT(parts(".Shift_JIS"), ElementsAre("", "", "Shift_JIS", ""));
    EXPECT_THROW(parts("de@euro.UTF-8"), ZeltIllegalArgumentException);
}

TEST(Charset, ConvertsBothWays) {
    // UTF-16 and UTF-32 come out little-endian and without a byte order mark: U+1F600 is the pair
    // D83D DE00, so the bytes are 3d d8 00 de. Well-formed text gives the same result in both
    // modes.
    const std::tuple<const char*, std::wstring, const char*> cases[] = {
        {"UTF-8", L"\U0001F600", "f09f9880"},  {"utf-16", L"\U0001F600", "3dd800de"}, {"UTF-16BE", L"a", "6100"},
        {"UTF-32", L"\U0001F600", "00f60100"}, {"ISO-8859-1", L"\u00E9", "e9"},       {"Shift_JIS", L"\u3042", "82a0"},
    };
    for (const auto& [codeset, text, bytes] : cases) {
        const auto locale = ZeltLocale::of_codeset(codeset);
        for (const Conversion conversion : {Conversion::kStrict, Conversion::kBytesKept}) {
            EXPECT_EQ(to_hex(ZeltWideString_::from_wide(text, locale, conversion).get_data()), bytes);
            EXPECT_EQ(ZeltWideString_::to_wide(from_hex(bytes), locale, conversion), text);
        }
    }
}

// Each byte that is no UTF-8 comes back as it went, in every UTF; what the form cannot have is still refused.
TEST(Charset, KeepsTheBytesThatAreNoUtf8) {
    // An unreadable byte becomes 0xDC00 plus its value, so 80 is DC80 and ff is DCFF. UTF-16
    // writes that as a unit of its own, bytes 80 dc. Some literals are split because the "b" would
    // otherwise count as another hex digit of the escape.
    const std::tuple<const char*, std::wstring, const char*> kept[] = {
        {"UTF-8",
         L"a\xDC80"
         L"b",
         "618062"},
        {"UTF-8", L"\xDCFF\xDCFE", "fffe"},
        {"UTF-8", L"\xDCC0\xDC80", "c080"},
        {"UTF-8", L"\u00E9\xDCE9", "c3a9e9"},
        // A surrogate written in UTF-8 is three bytes that are no UTF-8.
        {"UTF-8", L"\xDCED\xDCB2\xDC80", "edb280"},
        {"UTF-16",
         L"a\xDC80"
         L"b",
         "610080dc6200"},
        {"UTF-16", L"\U0001F600\xDCFF", "3dd800deffdc"},
        {"UTF-32", L"a\xDCE9", "61000000e9dc0000"},
    };
    for (const auto& [codeset, text, bytes] : kept) {
        SCOPED_TRACE(bytes);
        const auto locale = ZeltLocale::of_codeset(codeset);
        EXPECT_EQ(to_hex(ZeltWideString_::from_wide(text, locale, Conversion::kBytesKept).get_data()), bytes);
        EXPECT_EQ(ZeltWideString_::to_wide(from_hex(bytes), locale, Conversion::kBytesKept), text);
    }

    // DC00 and DC7F lie below the range for kept bytes, D800 is half a pair, the single 61 is half
    // a unit and 00110000 is past the last code point. A NUL is refused even where a byte that
    // could be kept follows it.
    const std::pair<const char*, const char*> unreadable[] = {
        {"UTF-16", "6400 00dc"},    {"UTF-16", "6400 7fdc"},         {"UTF-16", "6400 00d8"},
        {"UTF-16", "6400 80dc 61"}, {"UTF-32", "64000000 00001100"}, {"UTF-8", "64 00 80"},
    };
    for (const auto& [codeset, bytes] : unreadable) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(ZeltWideString_::to_wide(from_hex(bytes), ZeltLocale::of_codeset(codeset), Conversion::kBytesKept),
                     ZeltIllegalArgumentException);
    }
    // A byte is kept only where UTF-8 cannot read it: written as UTF-8, the first pair would read back as U+00E9. No
    // other surrogate is a byte, and a codeset that is no UTF keeps none.
    const std::pair<const char*, std::wstring> unwritable[] = {
        {"UTF-8", L"\xDCC3\xDCA9"}, {"UTF-16", L"a\xD800"}, {"UTF-32", L"a\xDC7F"}, {"ISO-8859-1", L"a\xDC80"}};
    for (const auto& [codeset, text] : unwritable) {
        SCOPED_TRACE(codeset);
        EXPECT_THROW(ZeltWideString_::from_wide(text, ZeltLocale::of_codeset(codeset), Conversion::kBytesKept),
                     ZeltIllegalArgumentException);
    }
}

// Each of these, converted leniently, is the name of the parent directory.
TEST(Charset, StrictConversionNeverShortensAName) {
    // Every row starts with "d/" in its codeset and goes on with a NUL or with bytes that the
    // codeset cannot read. A lenient result could thus turn an operation on one entry into one on
    // the directory.
    const std::pair<const char*, const char*> cases[] = {
        {"UTF-8", "642f e9e8"},       {"UTF-8", "642f 00 61"},    {"UTF-8", "642f c0af"},
        {"UTF-16", "6400 2f00 00dc"}, {"UTF-16", "6400 2f00 61"}, {"UTF-32", "64000000 2f000000 00001100"},
        {"US-ASCII", "642f ff"},
    };
    for (const auto& [codeset, bytes] : cases) {
        SCOPED_TRACE(bytes);
        const auto locale = ZeltLocale::of_codeset(codeset);
        EXPECT_EQ(ZeltWideString_::to_wide(from_hex(bytes), locale, Conversion::kLenient), L"d/");
        EXPECT_THROW(ZeltWideString_::to_wide(from_hex(bytes), locale, Conversion::kStrict),
                     ZeltIllegalArgumentException);
        // This looks at the bytes as UTF-8 whatever codeset the row names; the UTF-16 and UTF-32
        // rows fail by their zero bytes alone.
        EXPECT_FALSE(lang::is_plain_utf8(text_of(from_hex(bytes))));
    }
    EXPECT_THROW(ZeltWideString_::from_wide(L"d/\u3042", ZeltLocale::of_codeset("ISO-8859-1"), Conversion::kStrict),
                 ZeltIllegalArgumentException);
    // The explicit length keeps the NUL and the "a" in the string; without it the constructor
    // would stop at "d/".
    EXPECT_THROW(lang::zelt_from_wide_string(std::wstring(L"d/\0a", 4), Conversion::kStrict),
                 ZeltIllegalArgumentException);
}

TEST(Charset, PlainUtf8IsWellFormedThroughoutAndHasNoNul) {
    // The long rows put 13 good bytes before a bad last one, so a check that takes several bytes
    // at a time must look at the remainder too. The others hold a stray continuation byte, a cut
    // sequence, an overlong form, an encoded surrogate and a value beyond U+10FFFF.
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"2e2f 66696c652d303030303031 2e646174", true},
        {"6e61 c3af 7665", true},
        {"f09f9881 61", true},
        {"2e2f 66696c652d303030303031 00", false},
        {"00 61", false},
        {"61 80 61", false},
        {"6e61 c3", false},
        {"c0af", false},
        {"eda080", false},
        {"f4908080", false},
        {"2e2f 66696c652d303030303031 ff", false},
    };
    for (const auto& [bytes, plain] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(lang::is_plain_utf8(text_of(from_hex(bytes))), plain);
    }
}

TEST(Charset, RefusesMissingAndUnknownCodesets) {
    const auto decode = [](const char* codeset) {
        ZeltWideString_::to_wide(bytes_of("a"), ZeltLocale::of_codeset(codeset), Conversion::kLenient);
    };
    // An empty codeset name is an illegal argument, while an unknown one raises the exception type
    // that carries an error code.
    EXPECT_THROW(decode(""), ZeltIllegalArgumentException);
    EXPECT_THROW(decode("no-such-set"), ZeltStdException);
}

TEST(Base64, MatchesTheVectorsOfRfc4648) {
    const std::string_view texts[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    // `size` runs along with the rows, so row n encodes the first n letters of "foobar". That
    // covers groups with no, two and one "=" of padding.
    for (std::size_t size = 0; const std::string_view text : texts) {
        const std::string_view plain = std::string_view("foobar").substr(0, size++);
        // The URL-safe form is written without padding. Where a text has no "=", find returns npos
        // and substr keeps all of it.
        const std::string_view unpadded = text.substr(0, text.find('='));
        EXPECT_EQ(base64_encode(bytes_of(plain)), text);
        EXPECT_EQ(base64_encode(bytes_of(plain), Base64Alphabet::kUrlSafe), unpadded);
        EXPECT_EQ(text_of(base64_decode(text).value()), plain);
        EXPECT_EQ(text_of(base64_decode(unpadded, Base64Alphabet::kUrlSafe).value()), plain);
    }
}

TEST(Base64, RefusesWhatIsNotOfItsForm) {
    // The standard form wants whole groups of four, with padding only at the very end: "Zm8" lacks
    // it and "Zg==Zg==" goes on after it. Each alphabet refuses the two special characters of the
    // other, and a line end is not skipped.
    for (const char* text : {"Zm8", "Z===", "====", "Zm=v", "Zg==Zg==", "-_-_", "Zm9\n"})
        EXPECT_FALSE(base64_decode(text)) << text;
    for (const char* text : {"Z", "+/+/"})
        EXPECT_FALSE(base64_decode(text, Base64Alphabet::kUrlSafe)) << text;
    EXPECT_EQ(base64_valid_length("Zg== comment"), 4u);
}

TEST(Binary, ReadersStayInsideTheBuffer) {
    // The buffer holds a length of 1 with "a", the string "b" with its NUL, and a length of 9 with
    // a single byte behind it.
    const Bytes bytes = from_hex("00000001 61  6200  00000009 63");
    ByteView rest = bytes;
    EXPECT_EQ(text_of(zelt_read_be32_string(rest).value()), "a");
    EXPECT_EQ(zelt_read_cstring(rest), "b");
    // A refused read leaves the cursor where it was, so the next call still finds the 9. Then one
    // byte remains, too few for a number and without the NUL that a string needs.
    EXPECT_FALSE(zelt_read_be32_string(rest));
    EXPECT_EQ(zelt_read_be32(rest), 9u);
    EXPECT_FALSE(zelt_read_be32(rest));
    EXPECT_FALSE(zelt_read_cstring(rest));
}

TEST(Binary, MurmurHashMatchesPublishedValues) {
    // MurmurHash3 takes four bytes at a time. The inputs are empty, a tail of three bytes alone,
    // and 13 bytes, which make three blocks and a tail of one.
    EXPECT_EQ(zelt_murmurhash3_x86_32({}, 1), 0x514E28B7u);
    EXPECT_EQ(zelt_murmurhash3_x86_32(bytes_of("abc"), 0), 0xB3DD93FAu);
    EXPECT_EQ(zelt_murmurhash3_x86_32(bytes_of("Hello, world!"), 0x9747B28C), 0x24884CBAu);
}

TEST(DateTime, PadsAndChecksItsFields) {
    std::tm time{};
    // strptime accepts second 60, as for a leap second, and the formatted text shows 59 instead.
    strptime("2026-01-31 9:05:60", "%Y-%m-%d %H:%M:%S", &time);
    EXPECT_EQ(ZeltDateTime::format_tm(time), "2026/01/31 09:05:59");
    EXPECT_EQ(ZeltDateTime::format_tm(time, '_', false), "2026/1/31_9:5:59");
    // Months count from 0, so 12 is one too many and is refused instead of running into the next
    // year.
    time.tm_mon = 12;
    EXPECT_THROW(ZeltDateTime::format_tm(time), ZeltIllegalArgumentException);
}

}  // namespace
}  // namespace zelt::_rt
