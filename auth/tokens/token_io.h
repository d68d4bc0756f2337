#pragma once

// What the token classes share and nobody else needs.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "auth/stores/utility.h"
#include "product/services/exception.h"
#include "runtime/core/secret.h"

namespace _kiv::auth::token {

inline constexpr char kSha256[] = "SHA-256";
inline constexpr std::size_t kSha256Size = 32;

inline constexpr char kShortHeader[] = "Insufficient buffer to parse authentication token.";
inline constexpr char kShortTrailingHeader[] =
    "Insufficient buffer length to read trailing header of authentication token.";
inline constexpr char kShortTrailingPayload[] =
    "Insufficient buffer length to read trailing payload of authentication token.";

template <class Code>
concept ByteCode = std::is_enum_v<Code> && sizeof(Code) == 1;

inline std::string_view up_to_nul(std::string_view text) noexcept {
    return text.substr(0, text.find('\0'));
}

/// For digests that are as good as the password.
inline zelt::SecretBytes secret_sha256(security::KivsUtility::Ranges ranges) {
    zelt::SecretBytes digest(kSha256Size);
    security::KivsUtility::digest(kSha256, ranges, digest);
    return digest;
}

/// Takes fields off a peer's bytes. `take` and `section` check the length, and raise `KivsaAuthException` with their
/// `complaint`; numbers are read from a section that is known to hold them.
class TokenReader {
public:
    TokenReader(const char* source, zelt::ByteView bytes) noexcept : source_(source), rest_(bytes) {}

    zelt::ByteView take(std::size_t count, const char* complaint) {
        if (count > rest_.size())
            throw KivsaAuthException(source_, complaint);
        const zelt::ByteView taken = rest_.first(count);
        rest_ = rest_.subspan(count);
        return taken;
    }
    TokenReader section(std::size_t count, const char* complaint) { return {source_, take(count, complaint)}; }

    std::uint8_t byte() { return take(1, kShortTrailingHeader).front(); }
    template <ByteCode Code>
    Code code() {
        return Code{byte()};
    }
    std::size_t length() { return zelt::load_big_endian<std::uint16_t>(take(2, kShortTrailingHeader).data()); }
    void skip_reserved(std::size_t count) { take(count, kShortTrailingHeader); }

    std::size_t remaining() const noexcept { return rest_.size(); }

private:
    const char* source_;
    zelt::ByteView rest_;
};

/// Collects the fields of one token, which may hold a password.
class TokenWriter {
public:
    explicit TokenWriter(const char* source) noexcept : source_(source) {}

    void code(ByteCode auto code) { bytes_.push_back(static_cast<std::uint8_t>(code)); }
    void reserved(std::size_t count) { bytes_.resize(bytes_.size() + count); }
    void length(std::size_t length) {
        require_fits(length);
        reserved(2);
        zelt::store_big_endian(&bytes_[bytes_.size() - 2], static_cast<std::uint16_t>(length));
    }
    void bytes(zelt::ByteView bytes) { zelt::append(bytes_, bytes); }

    void require_fits(std::size_t length) const {
        if (length > std::numeric_limits<std::uint16_t>::max())
            throw zelt::_rt::ZeltIllegalStateException(source_, "Unexpected length of response.");
    }

    zelt::ByteView written() const noexcept { return bytes_; }

private:
    const char* source_;
    zelt::SecretBytes bytes_;
};

}  // namespace _kiv::auth::token
