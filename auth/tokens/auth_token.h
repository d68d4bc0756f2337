#pragma once

// Challenges and their answers travel as runs of tokens, back to back. A token is a header of four bytes (type,
// sub-kind, 0, flags) and a rest that depends on its type and its form. Lengths are 16 bits, big-endian.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/bytes.h"
#include "runtime/core/cursor_list.h"

namespace zelt::security::key {
class ZeltPublicKey;
}

namespace _kiv::auth::token {

class TokenReader;
class TokenWriter;

enum class TokenType : std::uint8_t { kNone, kPlain, kHashed, kEncrypted, kRsa, kChallengeResponse };

/// The sub-kind of a token: the login method that the challenge belongs to. A peer may send any value, and the client
/// passes over a challenge whose method is not one of the four.
enum class AuthMethod : std::uint8_t { kNone, kLocalPassword, kPam, kPublicKey, kSystemLogon };

enum class TokenDigest : std::uint8_t { kNone, kSha256 };

/// The value is the flag that a writer puts into the header.
enum class TokenForm : std::uint8_t { kRequest = 0x80, kResponse = 0x40 };

struct WriteResult {
    bool written;        ///< False: the buffer is too small, and was left alone.
    std::size_t length;  ///< The size of the form, written or not.

    explicit operator bool() const noexcept { return written; }
};

/// Something that a serving program wants to live as long as a token. The token only owns it.
class KivsaTokenAlgorithm {
public:
    virtual ~KivsaTokenAlgorithm() = default;
};

/// Members that belong to one token's use rather than to its contents: a copy of the token starts without them.
template <class Members>
struct NotCopied : Members {
    NotCopied() = default;
    NotCopied(const NotCopied&) : Members() {}
    NotCopied& operator=(const NotCopied&) {
        static_cast<Members&>(*this) = Members();
        return *this;
    }
};

class KivsaAuthToken;

struct ParsedToken {
    std::unique_ptr<KivsaAuthToken> token;
    std::size_t consumed;
};

/// One challenge (the request form) or one answer (the response form). The serving side writes a request; the client
/// parses it, calls `make_response` and writes the response; the serving side parses and judges that. Bytes that do not
/// parse raise `KivsaAuthException`. One thread at a time.
class KivsaAuthToken {
public:
    static constexpr std::size_t kHeaderSize = 4;

    virtual ~KivsaAuthToken() = default;

    /// The token of whatever type stands at the start of `bytes`.
    static ParsedToken parse_token(zelt::ByteView bytes);
    /// Reads a token of this class from the start of `bytes` and returns its size. After a failure, drop the token.
    std::size_t parse(zelt::ByteView bytes);

    // An empty buffer asks for the size. Contents too long for their length field raise `ZeltIllegalStateException`.
    WriteResult write_request(zelt::MutableByteView buffer) const { return write(TokenForm::kRequest, buffer); }
    WriteResult write_response(zelt::MutableByteView buffer) const { return write(TokenForm::kResponse, buffer); }

    /// Fills in the answer from the user's password or, for an RSA token, the pass phrase of the key.
    virtual void make_response(std::string_view secret) = 0;
    /// Judges a parsed answer. What true means differs by class, and it is not always "log the user in".
    bool validate_response(const zelt::security::key::ZeltPublicKey* key = nullptr) { return judge(key); }

    virtual std::unique_ptr<KivsaAuthToken> clone() const = 0;
    virtual std::string_view get_kind_name() const noexcept = 0;
    /// The names of the optional parts that the token holds, with one blank between them.
    virtual std::string get_part_names() const { return {}; }

    /// Takes the object over. Null raises `ZeltNullPointerException`.
    virtual void attach_algorithm(std::unique_ptr<KivsaTokenAlgorithm>&& algorithm);
    std::unique_ptr<KivsaTokenAlgorithm> detach_algorithm() noexcept { return std::move(algorithm_); }

    TokenType get_type() const noexcept { return type_; }
    AuthMethod get_sub_kind() const noexcept { return sub_kind_; }
    void set_sub_kind(AuthMethod method) noexcept { sub_kind_ = method; }
    /// As parsed; 0 in a token that was built here.
    std::uint8_t get_flags() const noexcept { return flags_; }
    bool has_flags(std::uint8_t mask) const noexcept { return (flags_ & mask) == mask; }
    /// The form that was parsed: whatever lacks the request flag is a response.
    TokenForm get_form() const noexcept;
    void reset_header() noexcept;

protected:
    /// `source` names the concrete class in what the shared code throws.
    KivsaAuthToken(TokenType type, const char* source) noexcept : source_(source), type_(type) {}
    KivsaAuthToken(const KivsaAuthToken&) = default;
    KivsaAuthToken& operator=(const KivsaAuthToken&) = default;

private:
    virtual void write_rest(TokenForm form, TokenWriter& writer) const = 0;
    virtual void read_rest(TokenForm form, TokenReader& reader) = 0;
    virtual bool judge(const zelt::security::key::ZeltPublicKey* key) = 0;

    WriteResult write(TokenForm form, zelt::MutableByteView buffer) const;
    void write_header(TokenForm form, TokenWriter& writer) const;
    void read_header(TokenReader& reader);

    const char* source_;
    TokenType type_;
    AuthMethod sub_kind_ = AuthMethod::kNone;
    std::uint8_t flags_ = 0;
    NotCopied<std::unique_ptr<KivsaTokenAlgorithm>> algorithm_;
};

using TokenList = zelt::CursorList<std::unique_ptr<KivsaAuthToken>>;

}  // namespace _kiv::auth::token
