#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/session/paths/driver_exception.h"
#include "protocol/session/paths/protocol_string.h"
#include "runtime/core/charset.h"

namespace _kiv::driver {

/// A text that would be longer once converted than a message can say.
using KivdTextTooLongException = zelt::_rt::ExceptionType<"_kiv::driver::KivdTextTooLongException", KivdException>;

/// Turns this host's texts into the session's code page and back. It never changes, so any thread may use it.
///
/// A strict conversion is lossless or throws `KivdException`, marked as aborted: whatever names a file to act on must
/// be converted so. A lenient one drops what it cannot carry, and is for text that is only shown. One that keeps bytes
/// is as strict, but carries a UTF-8 host's bytes that are no UTF-8 in UTF-16 and UTF-32 too, for names that are
/// only shown but must read back to the entry's own.
///
/// Between the two spellings of UTF-8 nothing is converted: a text goes as its bytes, whether they are UTF-8 or not.
class KivdStringConverter {
public:
    using Conversion = zelt::lang::Conversion;

    /// Throws `ZeltIllegalArgumentException` for a code page that the protocol does not have.
    KivdStringConverter(std::string_view host_encoding, std::uint16_t code_page);

    /// Throws `KivdTextTooLongException` when the result is longer than a message can say.
    proto::KivpString convert(std::string_view text, Conversion conversion = Conversion::kStrict) const;
    std::string invert(zelt::ByteView bytes, Conversion conversion = Conversion::kStrict) const;

    /// Whether `convert` and `invert` would leave these bytes as they are, so that a hot path can skip the copy.
    bool passes_unchanged(std::string_view text) const noexcept;
    /// The most bytes that one byte of a host's text takes once converted, in any conversion, so that what must fit
    /// a message can be measured before it is converted.
    std::size_t max_bytes_per_host_byte() const noexcept;

    /// The bytes of a code unit of the transfer encoding: 2 in UTF-16, 4 in UTF-32 and 1 in the others.
    std::size_t transfer_unit_size() const noexcept;

    const std::string& get_transfer_encoding() const noexcept { return transfer_encoding_; }
    bool is_identity() const noexcept { return !wide_host_ && same_names_; }
    bool is_wide_transfer() const noexcept { return wide_transfer_; }
    bool is_same_wide_encoding() const noexcept { return wide_host_ && same_names_; }
    static bool is_wide_encoding(std::string_view name);

private:
    void require_narrow_host() const;

    std::string host_encoding_;
    std::string transfer_encoding_;
    zelt::lang::ZeltLocale host_locale_;
    zelt::lang::ZeltLocale transfer_locale_;
    bool wide_host_;
    bool wide_transfer_;
    bool same_names_;
    bool both_utf8_;
};

}  // namespace _kiv::driver
