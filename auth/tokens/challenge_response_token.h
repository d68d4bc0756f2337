#pragma once

#include "auth/tokens/auth_token.h"
#include "runtime/core/secret.h"

namespace _kiv::auth::token {

enum class ChallengeKind : std::uint8_t { kNone, kSimpleDigest };

/// The tokens by which a client proves that it knows a password without sending it. Both forms are the challenge kind,
/// 0, a length and the data: a nonce in the request, the proof in the response.
class KivsaChallengeResponseToken : public KivsaAuthToken {
public:
    /// An empty token of the class that the bytes after the header ask for.
    static std::unique_ptr<KivsaChallengeResponseToken> create_for(zelt::ByteView rest);

    ChallengeKind get_challenge_kind() const noexcept { return challenge_kind_; }
    zelt::ByteView get_data() const noexcept { return data_; }
    /// The size of either form without the header.
    std::size_t get_trailing_length() const noexcept;

    void set_data(ChallengeKind kind, zelt::ByteView data);
    void replace_data(zelt::ByteView data) { data_ = zelt::copy_of(data); }
    /// New data, all zeros, for the caller to fill.
    zelt::MutableByteView allocate_data(std::size_t length);
    /// A length beyond the present one raises `ZeltIllegalArgumentException`.
    void truncate_data(std::size_t length);
    void release_data() noexcept { data_.clear(); }
    void clear();

protected:
    explicit KivsaChallengeResponseToken(ChallengeKind kind);

    void read_rest(TokenForm form, TokenReader& reader) override;

private:
    void write_rest(TokenForm form, TokenWriter& writer) const override;

    ChallengeKind challenge_kind_;
    zelt::Bytes data_;
};

/// "KIND_DIGEST": the proof is SHA-256(nonce ":" SHA-256(user name ":" SHA-256(password))).
///
/// The serving side sends a fresh nonce for each connection and must give the challenge a sub-kind, or no client
/// answers it. It hands the parsed answer that nonce, the user name and the password's digest; a true
/// `validate_response` then proves the password.
class KivsaSimpleKindDigestToken final : public KivsaChallengeResponseToken {
public:
    enum class Nonce { kNone, kFresh };

    explicit KivsaSimpleKindDigestToken(Nonce nonce = Nonce::kNone);

    /// Makes the token a challenge: the nonce goes into its data.
    void generate_nonce();

    void set_user_name(std::string user_name) { user_name_ = std::move(user_name); }
    void set_password_digest(zelt::ByteView digest) { password_digest_ = zelt::secret_copy_of(digest); }
    void set_nonce(zelt::ByteView nonce) { nonce_ = zelt::copy_of(nonce); }
    void set_nonce_from(const KivsaChallengeResponseToken& challenge) { set_nonce(challenge.get_data()); }
    void release_digest_and_nonce() noexcept;

    /// Needs the nonce, which a parsed challenge has, and the user name.
    void make_response(std::string_view secret) override;
    std::unique_ptr<KivsaAuthToken> clone() const override {
        return std::make_unique<KivsaSimpleKindDigestToken>(*this);
    }
    std::string_view get_kind_name() const noexcept override { return "KIND_DIGEST"; }

private:
    void read_rest(TokenForm form, TokenReader& reader) override;
    bool judge(const zelt::security::key::ZeltPublicKey*) override;

    zelt::SecretBytes compute_proof() const;

    std::string user_name_;
    zelt::SecretBytes password_digest_;
    zelt::Bytes nonce_;
};

}  // namespace _kiv::auth::token
