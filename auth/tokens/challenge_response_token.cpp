#include "auth/tokens/challenge_response_token.h"

#include "auth/tokens/token_io.h"

namespace _kiv::auth::token {
namespace {

using security::KivsUtility;

constexpr char kBaseSource[] = "_kiv::auth::token::KivsaChallengeResponseToken";
constexpr char kSource[] = "_kiv::auth::token::KivsaSimpleKindDigestToken";
constexpr std::size_t kTrailingHeaderSize = 4;
constexpr std::size_t kNonceSize = 32;

}  // namespace

KivsaChallengeResponseToken::KivsaChallengeResponseToken(ChallengeKind kind)
    : KivsaAuthToken(TokenType::kChallengeResponse, kBaseSource), challenge_kind_(kind) {}

std::unique_ptr<KivsaChallengeResponseToken> KivsaChallengeResponseToken::create_for(zelt::ByteView rest) {
    if (TokenReader(kBaseSource, rest).code<ChallengeKind>() != ChallengeKind::kSimpleDigest)
        throw KivsaAuthException(kBaseSource, "Unexpected type of challenge response token was found.");
    return std::make_unique<KivsaSimpleKindDigestToken>();
}

std::size_t KivsaChallengeResponseToken::get_trailing_length() const noexcept {
    return kTrailingHeaderSize + data_.size();
}

void KivsaChallengeResponseToken::set_data(ChallengeKind kind, zelt::ByteView data) {
    challenge_kind_ = kind;
    replace_data(data);
}

zelt::MutableByteView KivsaChallengeResponseToken::allocate_data(std::size_t length) {
    data_.assign(length, 0);
    return data_;
}

void KivsaChallengeResponseToken::truncate_data(std::size_t length) {
    if (length > data_.size())
        throw zelt::_rt::ZeltIllegalArgumentException(kBaseSource);
    data_.resize(length);
}

void KivsaChallengeResponseToken::clear() {
    detach_algorithm();
    set_data(ChallengeKind::kNone, {});
}

void KivsaChallengeResponseToken::write_rest(TokenForm, TokenWriter& writer) const {
    writer.code(challenge_kind_);
    writer.reserved(1);
    writer.length(data_.size());
    writer.bytes(data_);
}

void KivsaChallengeResponseToken::read_rest(TokenForm, TokenReader& reader) {
    TokenReader header = reader.section(kTrailingHeaderSize, kShortTrailingHeader);
    // The kind has already chosen the class.
    header.skip_reserved(2);
    replace_data(reader.take(header.length(), kShortTrailingPayload));
}

KivsaSimpleKindDigestToken::KivsaSimpleKindDigestToken(Nonce nonce)
    : KivsaChallengeResponseToken(ChallengeKind::kSimpleDigest) {
    if (nonce == Nonce::kFresh)
        generate_nonce();
}

void KivsaSimpleKindDigestToken::generate_nonce() {
    KivsUtility::generate_random_bytes(allocate_data(kNonceSize));
}

void KivsaSimpleKindDigestToken::release_digest_and_nonce() noexcept {
    zelt::wipe(password_digest_);
    nonce_.clear();
}

void KivsaSimpleKindDigestToken::make_response(std::string_view secret) {
    password_digest_ = secret_sha256({zelt::bytes_of(secret)});
    if (nonce_.empty())
        throw KivsaAuthException(kSource, "Nonce is null or zero-length on a simple digest token in making response.");
    replace_data(compute_proof());
}

bool KivsaSimpleKindDigestToken::judge(const zelt::security::key::ZeltPublicKey*) {
    if (nonce_.empty())
        throw KivsaAuthException(kSource,
                                 "Nonce is null or zero-length on a simple digest token in validation for response.");
    if (get_data().empty())
        throw KivsaAuthException(kSource,
                                 "Data is null or zero-length on a simple digest token in validation for response.");
    return KivsUtility::is_equal(compute_proof(), get_data());
}

void KivsaSimpleKindDigestToken::read_rest(TokenForm form, TokenReader& reader) {
    KivsaChallengeResponseToken::read_rest(form, reader);
    if (form == TokenForm::kRequest) {
        set_nonce_from(*this);
        release_data();
    }
}

zelt::SecretBytes KivsaSimpleKindDigestToken::compute_proof() const {
    if (user_name_.empty())
        throw KivsaAuthException(kSource,
                                 "User name is empty in calculating hash for making response or validating it.");
    if (password_digest_.empty())
        throw KivsaAuthException(kSource,
                                 "Password digest is empty in calculating hash for making response or validating it.");
    const zelt::ByteView colon = zelt::bytes_of(":");
    return secret_sha256({nonce_, colon, secret_sha256({zelt::bytes_of(user_name_), colon, password_digest_})});
}

}  // namespace _kiv::auth::token
