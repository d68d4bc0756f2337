#include "auth/tokens/password_token.h"

#include "auth/tokens/token_io.h"

namespace _kiv::auth::token {
namespace {

constexpr char kSource[] = "_kiv::auth::token::KivsaPasswordToken";
constexpr char kShortToken[] = "Insufficient length of password token.";

}  // namespace

KivsaPasswordToken::KivsaPasswordToken() : KivsaAuthToken(TokenType::kPlain, kSource) {}

void KivsaPasswordToken::set_password(std::string_view password) {
    password_ = zelt::SecretText(up_to_nul(password));
}

void KivsaPasswordToken::write_rest(TokenForm form, TokenWriter& writer) const {
    if (form == TokenForm::kRequest)
        return;
    writer.length(password_.size());
    writer.bytes(password_.bytes());
}

void KivsaPasswordToken::read_rest(TokenForm form, TokenReader& reader) {
    if (form == TokenForm::kRequest)
        return;
    const std::size_t length = reader.section(sizeof(std::uint16_t), kShortToken).length();
    set_password(zelt::text_of(reader.take(length, kShortToken)));
}

}  // namespace _kiv::auth::token
