#pragma once

// Conversion between character sets, by way of wide text (32-bit code points).

#include <string>
#include <string_view>

#include "runtime/core/locale.h"
#include "runtime/core/secret.h"

namespace zelt::lang {

/// What becomes of input that is invalid, holds a NUL or has no form in the other character set.
enum class Conversion {
    kStrict,   ///< `ZeltIllegalArgumentException`. For whatever names a file or a user: a lossy name is another name.
    kLenient,  ///< It is dropped. For text that is only displayed.
    /// As strict, but a byte that UTF-8 cannot read stands in wide text, UTF-16 and UTF-32 as the lone surrogate
    /// U+DC00 plus the byte, and turns back into that byte. For a name that is only shown and must still read back
    /// to the bytes on the disk; a reader that knows nothing of it drops the surrogate as it drops any lone one.
    kBytesKept,
};

/// Bytes in some character set, wiped when they are let go.
class ZeltBytes_ {
public:
    ZeltBytes_() = default;
    explicit ZeltBytes_(std::size_t length) : data_(length) {}
    explicit ZeltBytes_(ByteView bytes) : data_(secret_copy_of(bytes)) {}
    ZeltBytes_(const ZeltBytes_&) = default;
    ZeltBytes_(ZeltBytes_&&) noexcept = default;
    ZeltBytes_& operator=(ZeltBytes_ other) noexcept {
        data_.swap(other.data_);
        return *this;
    }

    ByteView get_data() const noexcept { return data_; }
    std::size_t get_length() const noexcept { return data_.size(); }
    void clear() noexcept { wipe(data_); }

private:
    SecretBytes data_;
};

namespace _sbconv {

/// Both directions throw `ZeltIllegalArgumentException` for an empty codeset, `ZeltStdException` for an unknown one.
class ZeltStringBytesConverter {
public:
    virtual ~ZeltStringBytesConverter() = default;
    virtual std::wstring decode(ByteView bytes, const ZeltLocale& locale, Conversion conversion) const = 0;
    virtual ZeltBytes_ encode(std::wstring_view text, const ZeltLocale& locale, Conversion conversion) const = 0;
};

/// Stateless, so one instance serves all threads. UTF-16 and UTF-32 are in host order whatever their name's suffix:
/// that is their form on the wire.
class ZeltStringBytesGeneralConverter final : public ZeltStringBytesConverter {
public:
    static const ZeltStringBytesConverter& get_instance();

    std::wstring decode(ByteView bytes, const ZeltLocale& locale, Conversion conversion) const override;
    ZeltBytes_ encode(std::wstring_view text, const ZeltLocale& locale, Conversion conversion) const override;
};

}  // namespace _sbconv

/// Wide text that converts itself through the process's converter.
class ZeltWideString_ {
public:
    ZeltWideString_() = default;
    explicit ZeltWideString_(std::wstring text) : text_(std::move(text)) {}
    ZeltWideString_(ByteView bytes, const ZeltLocale& locale, Conversion conversion)
        : text_(to_wide(bytes, locale, conversion)) {}

    const std::wstring& get_string() const noexcept { return text_; }
    ZeltBytes_ from_wide(const ZeltLocale& locale, Conversion conversion) const {
        return from_wide(text_, locale, conversion);
    }

    static std::wstring to_wide(ByteView bytes, const ZeltLocale& locale, Conversion conversion);
    static ZeltBytes_ from_wide(std::wstring_view text, const ZeltLocale& locale, Conversion conversion);

private:
    std::wstring text_;
};

/// True when the text is well-formed UTF-8 without a NUL, so that converting it to UTF-8 would change nothing.
bool is_plain_utf8(std::string_view text) noexcept;

// The default character set is "UTF-8" until it is changed, which is done before other threads exist.
void zelt_set_default_charset_utf8();
void zelt_set_default_charset(std::string_view name);
std::string zelt_get_default_charset();

/// True for UTF-16 and UTF-32, which cannot be the default character set.
bool zelt_is_wide_charset(std::string_view name) noexcept;

// Between wide text and the default character set.
std::wstring zelt_to_wide_string(std::string_view text, Conversion conversion);
std::string zelt_from_wide_string(std::wstring_view text, Conversion conversion);

}  // namespace zelt::lang
