/*
 * Turns bytes in a named character set into wide text and back. The codeset name selects the
 * route: the UTF forms are mostly handled unit by unit here, while other names go through
 * Boost.Locale. An unchecked pass does the conversion in either direction, and unless the caller
 * asked for a lenient one, the opposite pass is run on the result and must reproduce the input.
 * The free functions at the end apply this to a process-wide default character set, which has to
 * be settled before threads start converting.
 */
#include "runtime/core/charset.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include <boost/locale/encoding.hpp>

#include "runtime/core/exception.h"
#include "runtime/core/strings.h"

namespace zelt::lang {
namespace {

namespace conv = boost::locale::conv;
using _rt::equals_ignore_case;
using _rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "zelt::lang::_sbconv::ZeltStringBytesGeneralConverter";
constexpr char kUtf8Name[] = "UTF-8";

enum class Form { kOther, kUtf8, kUtf16, kUtf32 };

// The name is searched for a part, not compared whole, so "UTF-16LE" gives kUtf16 as well. An
// empty codeset throws before any conversion starts.
Form form_of(const ZeltLocale& locale) {
    if (locale.get_codeset().empty())
        throw ZeltIllegalArgumentException(kSource);
    const auto names = [&](std::string_view part) { return _rt::zelt_strcasestr(locale.get_codeset(), part); };
    if (!names("UTF"))
        return Form::kOther;
    if (names("UTF-8") || names("UTF8"))
        return Form::kUtf8;
    return names("UTF-16") || names("UTF16") ? Form::kUtf16 : Form::kUtf32;
}

/// Where a kept byte lies: U+DC80 to U+DCFF, since only a byte above 0x7F can be out of place in UTF-8.
constexpr char32_t kKeptBytes = 0xDC00;

constexpr bool is_kept_byte(char32_t code_point) noexcept {
    return code_point >= kKeptBytes + 0x80 && code_point <= kKeptBytes + 0xFF;
}

template <class Unit>
std::wstring decode_units(ByteView bytes, Conversion conversion) {
    // Copying into a string of units gives them the alignment that a byte view does not promise.
    // Bytes short of a whole unit are left out: 5 bytes of UTF-16 make 2 units, and the strict
    // check then fails because only 4 bytes come back.
    std::basic_string<Unit> units(bytes.size() / sizeof(Unit), Unit{});
    std::ranges::copy(bytes.first(units.size() * sizeof(Unit)), reinterpret_cast<std::uint8_t*>(units.data()));

    // One unit at a time after a bad one, so that a lone surrogate does not take its neighbour with it.
    std::wstring text;
    for (auto at = units.cbegin(); at != units.cend();) {
        // Decoding moves its iterator even when it fails, so it works on a copy and `at` still
        // marks the bad unit.
        auto after = at;
        const auto code_point = boost::locale::utf::utf_traits<Unit>::decode(after, units.cend());
        const bool is_valid = boost::locale::utf::is_valid_codepoint(code_point);
        if (is_valid) {
            text += static_cast<wchar_t>(code_point);
        } else if (conversion == Conversion::kBytesKept) {
            // Without the unsigned step a signed char 0xE9 would widen to 0xFFFFFFE9; with it the
            // byte becomes U+DCE9.
            const auto unit = static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(*at));
            // A bad UTF-8 byte is lifted into the surrogate range. In the wider forms a kept byte
            // already stands there as a lone surrogate and passes unchanged, while other lone
            // surrogates are dropped.
            if constexpr (sizeof(Unit) == 1)
                text += static_cast<wchar_t>(kKeptBytes + unit);
            else if (is_kept_byte(unit))
                text += static_cast<wchar_t>(unit);
        }
        at = is_valid ? after : at + 1;
    }
    return text;
}

template <class Unit>
ZeltBytes_ bytes_of_units(const std::basic_string<Unit>& units) {
    return ZeltBytes_(ByteView(reinterpret_cast<const std::uint8_t*>(units.data()), units.size() * sizeof(Unit)));
}

template <class Unit>
ZeltBytes_ encode_units(std::wstring_view text, Conversion conversion) {
    // Boost's default here is to skip what it cannot convert, which is the dropping that the
    // lenient mode promises and the strict check detects.
    if (conversion != Conversion::kBytesKept)
        return bytes_of_units(conv::utf_to_utf<Unit>(text.data(), text.data() + text.size()));
    std::basic_string<Unit> units;
    units.reserve(text.size());
    for (const wchar_t character : text) {
        // This must come before the validity test, which rejects surrogates and would lose the
        // kept byte. U+DCE9 becomes the byte 0xE9 in UTF-8 and stays one unit of 0xDCE9 in UTF-16.
        if (const auto code_point = static_cast<char32_t>(character); is_kept_byte(code_point))
            units += static_cast<Unit>(sizeof(Unit) == 1 ? code_point - kKeptBytes : code_point);
        else if (boost::locale::utf::is_valid_codepoint(code_point))
            boost::locale::utf::utf_traits<Unit>::encode(code_point, std::back_inserter(units));
    }
    return bytes_of_units(units);
}

// Boost reports an unknown character set with an exception derived from std::runtime_error;
// callers get ZeltStdException instead, with the same message.
template <class Work>
auto through_library(Work work) {
    try {
        return work();
    } catch (const std::runtime_error& failure) {
        throw _rt::ZeltStdException(kSource, failure.what());
    }
}

/// What cannot be read is dropped, or kept as `conversion` says; the strict check is the callers'.
std::wstring decode_unchecked(ByteView bytes, const ZeltLocale& locale, Conversion conversion) {
    // Text in UTF-8 and the other byte sets ends at the first NUL. UTF-16 and UTF-32 use all the
    // bytes, because plain letters contain zero bytes there.
    const ByteView before_nul(bytes.begin(), std::ranges::find(bytes, 0));
    switch (form_of(locale)) {
    case Form::kUtf8: return decode_units<char>(before_nul, conversion);
    case Form::kUtf16: return decode_units<char16_t>(bytes, conversion);
    case Form::kUtf32: return decode_units<char32_t>(bytes, conversion);
    case Form::kOther: break;
    }
    // The conversion mode has no part in this route, so no byte is kept as a surrogate. A byte the
    // library skips makes kBytesKept fail the round trip just as kStrict does.
    return through_library(
        [&] { return conv::to_utf<wchar_t>(std::string(text_of(before_nul)), locale.get_codeset()); });
}

ZeltBytes_ encode_unchecked(std::wstring_view text, const ZeltLocale& locale, Conversion conversion) {
    switch (form_of(locale)) {
    case Form::kUtf8: return encode_units<char>(text, conversion);
    case Form::kUtf16: return encode_units<char16_t>(text, conversion);
    case Form::kUtf32: return encode_units<char32_t>(text, conversion);
    case Form::kOther: break;
    }
    return bytes_of_units(through_library([&] { return conv::from_utf(std::wstring(text), locale.get_codeset()); }));
}

// Lossless means that the way back gives the input. That also catches the look-alikes that converters substitute.
void require_lossless(bool comes_back, std::wstring_view text, const ZeltLocale& locale) {
    // The NUL test is needed beside the round trip, because a NUL in UTF-16 or UTF-32 comes back
    // unchanged.
    if (!comes_back || text.find(L'\0') != std::wstring_view::npos)
        throw ZeltIllegalArgumentException(kSource,
                                           "A text cannot be converted without loss (" + locale.get_codeset() + ").");
}

// Returned by reference so that the setter can assign to it. No lock guards it, so a change must
// not overlap with a conversion that uses the default.
std::string& default_charset() {
    static std::string name = kUtf8Name;
    return name;
}

}  // namespace

namespace _sbconv {

const ZeltStringBytesConverter& ZeltStringBytesGeneralConverter::get_instance() {
    static const ZeltStringBytesGeneralConverter kInstance;
    return kInstance;
}

std::wstring ZeltStringBytesGeneralConverter::decode(ByteView bytes, const ZeltLocale& locale,
                                                     Conversion conversion) const {
    // For the UTF-8 bytes 61 E9, kLenient returns "a". kStrict gets the same text, but it encodes
    // back to 61 alone and is refused. kBytesKept yields "a" and U+DCE9, which encode back to 61
    // E9 and pass.
    std::wstring text = decode_unchecked(bytes, locale, conversion);
    if (conversion != Conversion::kLenient)
        require_lossless(std::ranges::equal(encode_unchecked(text, locale, conversion).get_data(), bytes), text,
                         locale);
    return text;
}

ZeltBytes_ ZeltStringBytesGeneralConverter::encode(std::wstring_view text, const ZeltLocale& locale,
                                                   Conversion conversion) const {
    // The way back also catches kept bytes that join into a real character: U+DCC3 U+DCA9 encodes
    // to C3 A9, which decodes as the single U+00E9, so the text is refused.
    ZeltBytes_ bytes = encode_unchecked(text, locale, conversion);
    if (conversion != Conversion::kLenient)
        require_lossless(decode_unchecked(bytes.get_data(), locale, conversion) == text, text, locale);
    return bytes;
}

}  // namespace _sbconv

std::wstring ZeltWideString_::to_wide(ByteView bytes, const ZeltLocale& locale, Conversion conversion) {
    return _sbconv::ZeltStringBytesGeneralConverter::get_instance().decode(bytes, locale, conversion);
}

ZeltBytes_ ZeltWideString_::from_wide(std::wstring_view text, const ZeltLocale& locale, Conversion conversion) {
    return _sbconv::ZeltStringBytesGeneralConverter::get_instance().encode(text, locale, conversion);
}

bool is_plain_utf8(std::string_view text) noexcept {
    // Most texts are ASCII throughout, which goes over in runs: only NUL and the bytes above need decoding.
    const auto is_plain_ascii = [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte != 0 && byte < 0x80;
    };
    for (auto at = std::find_if_not(text.begin(), text.end(), is_plain_ascii); at != text.end();
         at = std::find_if_not(at, text.end(), is_plain_ascii)) {
        // Decoding moves `at` past the whole character, so the next search resumes behind it. A
        // sequence cut off by the end of the text counts as invalid, and an empty text never
        // enters the loop and is plain.
        const auto code_point = boost::locale::utf::utf_traits<char>::decode(at, text.end());
        if (code_point == 0 || !boost::locale::utf::is_valid_codepoint(code_point))
            return false;
    }
    return true;
}

void zelt_set_default_charset_utf8() {
    zelt_set_default_charset(kUtf8Name);
}

void zelt_set_default_charset(std::string_view name) {
    // Only the spelling without the hyphen is replaced, in any case; other names are stored as
    // given and are not checked here.
    default_charset() = equals_ignore_case(name, "UTF8") ? kUtf8Name : name;
}

std::string zelt_get_default_charset() {
    return default_charset();
}

bool zelt_is_wide_charset(std::string_view name) noexcept {
    constexpr std::string_view kWideNames[] = {"UTF16", "UTF-16", "UTF32", "UTF-32"};
    return std::ranges::any_of(kWideNames, [&](std::string_view wide) { return equals_ignore_case(name, wide); });
}

std::wstring zelt_to_wide_string(std::string_view text, Conversion conversion) {
    return ZeltWideString_::to_wide(bytes_of(text), ZeltLocale::of_codeset(default_charset()), conversion);
}

std::string zelt_from_wide_string(std::wstring_view text, Conversion conversion) {
    // These bytes are wiped on return, but the string made from them is an ordinary one, so wiping
    // it is left to the caller.
    const ZeltBytes_ bytes = ZeltWideString_::from_wide(text, ZeltLocale::of_codeset(default_charset()), conversion);
    return std::string(text_of(bytes.get_data()));
}

}  // namespace zelt::lang
