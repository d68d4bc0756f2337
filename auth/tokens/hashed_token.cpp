#include "auth/tokens/hashed_token.h"

#include "auth/tokens/token_io.h"

namespace _kiv::auth::token {
namespace {

constexpr char kSource[] = "_kiv::auth::token::KivsaHashedToken";
constexpr std::size_t kTrailingHeaderSize = 4;

}  // namespace

KivsaHashedToken::KivsaHashedToken(TokenDigest algorithm, zelt::ByteView payload)
    : KivsaAuthToken(TokenType::kHashed, kSource), algorithm_(algorithm), payload_(zelt::secret_copy_of(payload)) {}

void KivsaHashedToken::set_payload(TokenDigest algorithm, zelt::ByteView payload) {
    algorithm_ = algorithm;
    payload_ = zelt::secret_copy_of(payload);
}

void KivsaHashedToken::clear() {
    detach_algorithm();
    set_payload(TokenDigest::kNone, {});
}

void KivsaHashedToken::make_response(std::string_view secret) {
    if (algorithm_ != TokenDigest::kSha256)
        throw zelt::_rt::ZeltIllegalStateException(kSource, "Unknown digest algorithm is set.");
    payload_ = secret_sha256({zelt::bytes_of(up_to_nul(secret))});
}

void KivsaHashedToken::write_rest(TokenForm form, TokenWriter& writer) const {
    const zelt::ByteView payload = form == TokenForm::kRequest ? zelt::ByteView() : get_payload();
    writer.code(algorithm_);
    writer.reserved(1);
    writer.length(payload.size());
    writer.bytes(payload);
}

void KivsaHashedToken::read_rest(TokenForm form, TokenReader& reader) {
    TokenReader header = reader.section(kTrailingHeaderSize, kShortTrailingHeader);
    algorithm_ = header.code<TokenDigest>();
    if (form == TokenForm::kRequest)
        return;
    header.skip_reserved(1);
    payload_ = zelt::secret_copy_of(reader.take(header.length(), kShortTrailingPayload));
}

}  // namespace _kiv::auth::token
