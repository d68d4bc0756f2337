#pragma once

// A real client and a real server of one session, in this process. Link `protocol_session`.

#include <sys/socket.h>

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "auth/stores/key_store.h"
#include "auth/tokens/password_token.h"
#include "protocol/base/exception.h"
#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/session/channel/channel_handler.h"
#include "protocol/session/negotiation/interceptor.h"
#include "protocol/session/server_session.h"
#include "tests/support/process.h"
#include "tests/support/started_system.h"
#include "tests/support/temp_dir.h"
#include "tests/transport/connection.h"

namespace test {

inline constexpr char kUser[] = "alice";
inline constexpr char kPassword[] = "open sesame, please";

/// Puts a host key into the process's key store, the first time.
inline void load_host_key() {
    [[maybe_unused]] static const bool loaded = [] {
        const TempDir dir;
        shell("cd " + dir.path() +
              " && umask 077 && openssl genrsa -out key 2048 && openssl rsa -in key -pubout -out key.pub");
        _kiv::security::KivsKeyStore::load_server_key_store(dir / "key", "", "", "");
        return true;
    }();
}

/// Lets `kUser` in for `kPassword`, which it asks for as plain text: only the session's cipher hides it.
struct PasswordLogin : _kiv::proto::security::KivpServerAuthHandler {
    using Token = _kiv::auth::token::KivsaPasswordToken;

    std::optional<bool> is_auth_required() override { return required; }

    std::optional<std::size_t> query_challenge(const std::string& user_name, zelt::MutableByteView buffer) override {
        if (user_name != kUser)
            throw _kiv::auth::KivsaAuthException("test", "No such user.");
        Token challenge;
        challenge.set_sub_kind(_kiv::auth::token::AuthMethod::kLocalPassword);
        return challenge.write_request(buffer).length;
    }

    void validate_response(zelt::ByteView answer, const _kiv::auth::token::KivsaTokenDecryptionKeyResolver&) override {
        Token token;
        token.parse(answer);
        if (token.get_password().view() != kPassword)
            throw _kiv::auth::KivsaAuthException("test", "Wrong password.");
    }

    std::string get_identity() const override { return kUser; }
    std::string get_user_name() const override { return kUser; }
    std::optional<_kiv::proto::security::UnixAccount> get_account() const override { return account; }
    std::optional<_kiv::proto::security::KivpPrivilegeSeparationUmask> get_umask() const override { return {}; }
    std::string get_home_directory() const override { return home; }
    const zelt::security::key::ZeltPublicKey* get_verified_key() const override { return nullptr; }
    std::uint16_t decide_congestion_mode(std::uint16_t requested, std::uint16_t, std::uint16_t) override {
        return requested;
    }

    bool required = true;
    std::string home;
    std::optional<_kiv::proto::security::UnixAccount> account;
};

/// Both ends of a TCP session with a password login. A test adjusts the properties, makes an operation and an
/// interceptor for each side, and negotiates:
///
///     SessionPair pair;
///     pair.negotiate({client_interceptor, client_operation}, {server_interceptor, server_operation});
///     ASSERT_TRUE(pair.client.session && pair.server.session);
///
/// Lists that the test leaves empty get AES-256-CTR, SHA-256 and UTF-8. The operations outlive the sessions: declare
/// them first, or call `destroy_sessions`.
class SessionPair {
public:
    using Properties = _kiv::proto::KivpSessionProperties;

    struct Side {
        /// Until `negotiate` gives them to the session.
        std::unique_ptr<Properties> properties = std::make_unique<Properties>();
        /// Null unless it is established.
        std::unique_ptr<_kiv::proto::KivpSession> session;
        /// What ended a negotiation: the reason of a `KivpException`, 0 for any other exception.
        std::optional<_kiv::proto::Reason> failure;
        std::string failure_text;
    };

    struct Application {
        _kiv::proto::KivpSessionNegotiationIntercepter& interceptor;
        _kiv::proto::KivpSessionOperationHandler& operation;
    };

    SessionPair() {
        using _kiv::proto::msg::_struct::body::CipherFlags;
        client.properties->set_remote_host("srv");
        client.properties->set_username(kUser);
        client.properties->set_username_bytes(_kiv::proto::KivpString(zelt::bytes_of(kUser)));
        client.properties->set_passphrase(zelt::SecretText(kPassword));
        client.properties->set_auth_switches({.local_password_auth = true});
        client.properties->set_cipher_flags_offer(CipherFlags::kEncryptHeader | CipherFlags::kEncryptContent);
        client.properties->get_server_verification().home_directory = home.path();
        server.properties->set_server_cert_option(true);
        login.home = home.path();
    }

    /// Over `connection`, or over the two ends of something in between.
    void negotiate(Application on_client, Application on_server) {
        negotiate(on_client, on_server, std::move(connection.near), connection.far.get());
    }

    void negotiate(Application on_client, Application on_server, zelt::Descriptor client_end, int server_end) {
        using namespace _kiv::proto;
        load_host_key();
        fill_in(*client.properties);
        fill_in(*server.properties);

        auto serving = std::async(std::launch::async, [&] {
            attempt(server, [&] {
                ServerCredentials credentials = KivpServerSession::prepare_credentials(*server.properties);
                const auto accepted = KivpServerSession::create_tcp(server_end, std::move(server_channel_handler),
                                                                    std::move(server.properties), on_server.interceptor,
                                                                    {login, std::move(credentials)});
                accepted->set_transport_timeout(timeout_seconds);
                return accepted->accept(&on_server.operation);
            });
            if (!server.session)
                ::shutdown(server_end, SHUT_WR);
        });
        attempt(client, [&] {
            auto session = KivpSession::create_tcp(client_end.release(), std::move(client.properties),
                                                   on_client.interceptor, interaction);
            session->set_transport_timeout(timeout_seconds);
            session->connect(on_client.operation);
            return session;
        });
        serving.get();
    }

    void destroy_sessions() {
        client.session.reset();
        server.session.reset();
    }

    StartedSystem system;
    /// The user's on both sides; the client's known_hosts is made here.
    TempDir home;
    PasswordLogin login;
    _kiv::proto::ClientInteraction interaction;
    _kiv::proto::KivpServerSession::ChannelHandler server_channel_handler =
        _kiv::proto::KivpSessionChannelDefaultHandler::create();
    std::uint32_t timeout_seconds = 60;
    Connection connection;
    Side client;
    Side server;

private:
    static void fill_in(Properties& properties) {
        namespace body = _kiv::proto::msg::_struct::body;
        constexpr std::uint16_t kUtf8 = 65001;
        if (properties.get_ciphers().empty())
            properties.add_cipher(body::cipher_id::kAes256CtrHmac);
        if (properties.get_digest_algs().empty())
            properties.add_digest_alg(body::digest_id::kSha256);
        if (properties.get_encodings().empty())
            properties.add_encoding(kUtf8);
    }

    template <class Negotiate>
    static void attempt(Side& side, Negotiate negotiate) {
        try {
            side.session = negotiate();
        } catch (const zelt::_rt::ZeltException& failure) {
            const auto* const refusal = dynamic_cast<const _kiv::proto::KivpException*>(&failure);
            side.failure = refusal ? refusal->get_reason() : _kiv::reason::kNone;
            side.failure_text = failure.what();
        }
    }
};

}  // namespace test
