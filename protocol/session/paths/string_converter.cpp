#include "protocol/session/paths/string_converter.h"

#include <limits>

#include "protocol/session/paths/code_pages.h"
#include "protocol/session/paths/driver_exception.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/strings.h"

namespace _kiv::driver {
namespace {

using remove::interaction::printable;
using zelt::lang::Conversion;
using zelt::lang::ZeltBytes_;
using zelt::lang::ZeltLocale;
using zelt::lang::ZeltWideString_;

constexpr char kSource[] = "_kiv::driver::KivdStringConverter";

std::string encoding_of(std::uint16_t code_page) {
    for (const NamedCode& encoding : kEncodings) {
        if (encoding.code == code_page)
            return std::string(encoding.name);
    }
    throw zelt::_rt::ZeltIllegalArgumentException(kSource, "The given code page on transport is invalid.");
}

bool is_utf8(std::string_view name) noexcept {
    return name == "UTF8" || name == "UTF-8";
}

ZeltBytes_ transcode(zelt::ByteView bytes, const ZeltLocale& from, const ZeltLocale& to, Conversion conversion) {
    try {
        return ZeltWideString_(bytes, from, conversion).from_wide(to, conversion);
    } catch (const zelt::_rt::ZeltIllegalArgumentException& loss) {
        throw KivdException(kSource, loss, KivdException::Aborted{});
    }
}

/// A host's text ends at its first NUL. To a conversion that must not lose anything the rest would be lost.
std::string_view up_to_nul(std::string_view text, Conversion conversion) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos && conversion != Conversion::kLenient)
        throw KivdException(kSource, "A text holds a NUL byte, where it would end.", KivdException::Aborted{});
    return text.substr(0, nul);
}

proto::KivpString counted(zelt::ByteView bytes, const std::string& encoding) {
    if (bytes.size() > std::numeric_limits<std::uint16_t>::max())
        throw KivdTextTooLongException(kSource,
                                       "A text of " + std::to_string(bytes.size()) + " bytes in " + encoding +
                                           " is longer than a message can carry.",
                                       KivdException::Aborted{});
    return proto::KivpString(bytes);
}

}  // namespace

KivdStringConverter::KivdStringConverter(std::string_view host_encoding, std::uint16_t code_page)
    : host_encoding_(zelt::_rt::to_upper(host_encoding)),
      transfer_encoding_(encoding_of(code_page)),
      host_locale_(ZeltLocale::of_codeset(host_encoding_)),
      transfer_locale_(ZeltLocale::of_codeset(transfer_encoding_)),
      wide_host_(is_wide_encoding(host_encoding_)),
      wide_transfer_(is_wide_encoding(transfer_encoding_)),
      same_names_(host_encoding_ == transfer_encoding_),
      both_utf8_(is_utf8(host_encoding_) && is_utf8(transfer_encoding_)) {
    zelt_log_debug(kSource, "setup host=%s, transfer=%s.", host_encoding_.c_str(), transfer_encoding_.c_str());
}

bool KivdStringConverter::is_wide_encoding(std::string_view name) {
    return zelt::_rt::zelt_strcasestr(name, "UTF16") || zelt::_rt::zelt_strcasestr(name, "UTF32");
}

bool KivdStringConverter::passes_unchanged(std::string_view text) const noexcept {
    if (text.size() > std::numeric_limits<std::uint16_t>::max())
        return false;
    // Both spellings name one encoding, and a name is its bytes: one that is no UTF-8, as a Latin-1 name, goes over
    // as it is, the way the file system holds it. Transcoded, it would be refused or become another name.
    return (is_identity() || both_utf8_) && text.find('\0') == std::string_view::npos;
}

std::size_t KivdStringConverter::max_bytes_per_host_byte() const noexcept {
    if (is_identity() || both_utf8_)
        return 1;
    // Each character of the host, of a byte or more, becomes one character, and a byte kept as it is one unit: in
    // UTF-16 two bytes, or four for a character of four; in UTF-32 four. A narrow host's character of one byte lies
    // in the Basic Multilingual Plane, which UTF-8 writes in three bytes at most. US-ASCII, and a name that goes as
    // its bytes, take a byte for a byte.
    if (const std::size_t unit_size = transfer_unit_size(); unit_size != 1)
        return unit_size;
    return transfer_encoding_ == "UTF8" ? 3 : 1;
}

std::size_t KivdStringConverter::transfer_unit_size() const noexcept {
    return transfer_encoding_ == "UTF32" ? 4 : transfer_encoding_ == "UTF16" ? 2 : 1;
}

proto::KivpString KivdStringConverter::convert(std::string_view text, Conversion conversion) const {
    require_narrow_host();
    text = up_to_nul(text, conversion);
    const zelt::ByteView bytes = zelt::bytes_of(text);
    proto::KivpString converted =
        is_identity() || passes_unchanged(text)
            ? counted(bytes, transfer_encoding_)
            : counted(transcode(bytes, host_locale_, transfer_locale_, conversion).get_data(), transfer_encoding_);
    zelt_log_debug(kSource, "%s %s(%zu) -> %s(%u), %s", is_identity() ? "convert idetity" : "convert",
                   host_encoding_.c_str(), text.size(), transfer_encoding_.c_str(), converted.get_size(),
                   printable(text).c_str());
    return converted;
}

std::string KivdStringConverter::invert(zelt::ByteView bytes, Conversion conversion) const {
    require_narrow_host();
    // Only in a wide encoding is a zero byte part of a character.
    if (!wide_transfer_)
        bytes = zelt::bytes_of(up_to_nul(zelt::text_of(bytes), conversion));

    std::string text(is_identity() || passes_unchanged(zelt::text_of(bytes))
                         ? zelt::text_of(bytes)
                         : zelt::text_of(transcode(bytes, transfer_locale_, host_locale_, conversion).get_data()));
    zelt_log_debug(kSource, "%s %s(%zu) -> %s(%zu), %s", is_identity() ? "invert idetity" : "invert",
                   transfer_encoding_.c_str(), bytes.size(), host_encoding_.c_str(), text.size(),
                   printable(text).c_str());
    return text;
}

void KivdStringConverter::require_narrow_host() const {
    if (wide_host_)
        throw zelt::_rt::ZeltIllegalStateException(kSource, "The host encoding is for a wide string encoding.");
}

}  // namespace _kiv::driver
