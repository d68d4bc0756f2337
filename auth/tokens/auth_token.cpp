#include "auth/tokens/auth_token.h"

#include <algorithm>

#include "auth/tokens/challenge_response_token.h"
#include "auth/tokens/encrypted_token.h"
#include "auth/tokens/hashed_token.h"
#include "auth/tokens/password_token.h"
#include "auth/tokens/rsa_token.h"
#include "auth/tokens/token_io.h"

namespace _kiv::auth::token {
namespace {

constexpr char kSource[] = "_kiv::auth::token::KivsaAuthToken";

std::unique_ptr<KivsaAuthToken> create_for(zelt::ByteView bytes) {
    switch (TokenReader(kSource, bytes).section(KivsaAuthToken::kHeaderSize, kShortHeader).code<TokenType>()) {
    case TokenType::kPlain: return std::make_unique<KivsaPasswordToken>();
    case TokenType::kHashed: return std::make_unique<KivsaHashedToken>();
    case TokenType::kEncrypted: return std::make_unique<KivsaEncryptedToken>();
    case TokenType::kRsa: return std::make_unique<KivsaRSAToken>();
    case TokenType::kChallengeResponse:
        return KivsaChallengeResponseToken::create_for(bytes.subspan(KivsaAuthToken::kHeaderSize));
    default: throw KivsaAuthException(kSource, "Unexpected type of authentication token was found.");
    }
}

}  // namespace

ParsedToken KivsaAuthToken::parse_token(zelt::ByteView bytes) {
    auto token = create_for(bytes);
    const std::size_t consumed = token->parse(bytes);
    return {std::move(token), consumed};
}

std::size_t KivsaAuthToken::parse(zelt::ByteView bytes) {
    TokenReader reader(source_, bytes);
    read_header(reader);
    read_rest(get_form(), reader);
    return bytes.size() - reader.remaining();
}

void KivsaAuthToken::attach_algorithm(std::unique_ptr<KivsaTokenAlgorithm>&& algorithm) {
    if (!algorithm)
        throw zelt::_rt::ZeltNullPointerException(source_);
    algorithm_.reset(algorithm.release());
}

TokenForm KivsaAuthToken::get_form() const noexcept {
    return has_flags(static_cast<std::uint8_t>(TokenForm::kRequest)) ? TokenForm::kRequest : TokenForm::kResponse;
}

void KivsaAuthToken::reset_header() noexcept {
    type_ = TokenType::kNone;
    sub_kind_ = AuthMethod::kNone;
    flags_ = 0;
}

WriteResult KivsaAuthToken::write(TokenForm form, zelt::MutableByteView buffer) const {
    TokenWriter writer(source_);
    write_header(form, writer);
    write_rest(form, writer);

    const zelt::ByteView bytes = writer.written();
    const bool fits = bytes.size() <= buffer.size();
    if (fits)
        std::ranges::copy(bytes, buffer.begin());
    return {fits, bytes.size()};
}

void KivsaAuthToken::write_header(TokenForm form, TokenWriter& writer) const {
    writer.code(type_);
    writer.code(sub_kind_);
    writer.reserved(1);
    writer.code(form);
}

void KivsaAuthToken::read_header(TokenReader& reader) {
    TokenReader header = reader.section(kHeaderSize, kShortHeader);
    type_ = header.code<TokenType>();
    sub_kind_ = header.code<AuthMethod>();
    header.skip_reserved(1);
    flags_ = header.byte();
}

}  // namespace _kiv::auth::token
