#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/handlers/handler_bases.h"
#include "auth/handlers/privilege_separation_umask.h"
#include "auth/tokens/encrypted_token.h"

namespace _kiv::proto::security {

/// The local account that an authenticated session acts as.
struct UnixAccount {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups = {};
    bool look_up_groups = false;  ///< Ask the group database for those of `name` instead.
    std::string name = {};
};

/// How a serving program authenticates its clients. The program implements it, one object for each session, and the
/// session calls it in the order below on the thread that negotiates.
class KivpServerAuthHandler {
public:
    virtual ~KivpServerAuthHandler() = default;

    /// Nothing when it cannot tell, which fails the session.
    virtual std::optional<bool> is_auth_required() = 0;

    /// Writes the challenge tokens for a user into `buffer` and returns their length. Nothing fails the session; a
    /// `KivsaAuthException` fails the login. The name is the peer's, and unchecked.
    virtual std::optional<std::size_t> query_challenge(const std::string& user_name, zelt::MutableByteView buffer) = 0;

    /// Judges the client's answer, a run of tokens that may be empty. ONLY A `KivsaAuthException` REFUSES: a normal
    /// return logs the user in.
    virtual void validate_response(zelt::ByteView answer, const auth::token::KivsaTokenDecryptionKeyResolver& keys) = 0;

    // Who logged in.
    /// The name for the channel handler's records.
    virtual std::string get_identity() const = 0;
    virtual std::string get_user_name() const = 0;
    virtual std::optional<UnixAccount> get_account() const = 0;
    virtual std::optional<KivpPrivilegeSeparationUmask> get_umask() const = 0;
    virtual std::string get_home_directory() const = 0;
    /// The key that verified the answer, which stays the handler's; null after a password.
    virtual const zelt::security::key::ZeltPublicKey* get_verified_key() const = 0;

    /// The Xarn congestion mode that the session gets, from the one it asks for and the two limits of its properties.
    virtual std::uint16_t decide_congestion_mode(std::uint16_t requested, std::uint16_t limit_a,
                                                 std::uint16_t limit_b) = 0;
};

/// How a serving session holds the program's handler, which must outlive it. It forwards everything, and keeps its own
/// copy of the key that verified the answer.
class KivpServerSessionClientAuthHandler final : public KivpClientAuthHandler, public KivpServerAuthHandler {
public:
    explicit KivpServerSessionClientAuthHandler(KivpServerAuthHandler& handler) noexcept : handler_(handler) {}
    static std::unique_ptr<KivpServerSessionClientAuthHandler> create(KivpServerAuthHandler& handler) {
        return std::make_unique<KivpServerSessionClientAuthHandler>(handler);
    }

    std::optional<bool> is_auth_required() override { return handler_.is_auth_required(); }
    std::optional<std::size_t> query_challenge(const std::string& user_name, zelt::MutableByteView buffer) override {
        return handler_.query_challenge(user_name, buffer);
    }
    void validate_response(zelt::ByteView answer, const auth::token::KivsaTokenDecryptionKeyResolver& keys) override;

    std::string get_identity() const override { return handler_.get_identity(); }
    std::string get_user_name() const override { return handler_.get_user_name(); }
    std::optional<UnixAccount> get_account() const override { return handler_.get_account(); }
    std::optional<KivpPrivilegeSeparationUmask> get_umask() const override { return handler_.get_umask(); }
    std::string get_home_directory() const override { return handler_.get_home_directory(); }
    const zelt::security::key::ZeltPublicKey* get_verified_key() const override { return verified_key_.get(); }

    std::uint16_t decide_congestion_mode(std::uint16_t requested, std::uint16_t limit_a,
                                         std::uint16_t limit_b) override {
        return handler_.decide_congestion_mode(requested, limit_a, limit_b);
    }

private:
    KivpServerAuthHandler& handler_;
    std::shared_ptr<const zelt::security::key::ZeltPublicKey> verified_key_;
};

}  // namespace _kiv::proto::security
