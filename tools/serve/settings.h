#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auth/tokens/auth_token.h"
#include "engines/ws/options.h"
#include "runtime/core/secret.h"
#include "runtime/core/std/users.h"

namespace _kiv::serve {

enum class Transport { kTcp, kXarn, kWs, kWss };

/// What the command line of `kiv-serve` says, checked and completed.
struct Settings {
    /// Throws `ZeltIllegalArgumentException`, with a message for the user.
    static Settings from_command_line(int argc, char** argv);
    static const char* usage() noexcept;
    /// The usage with what each option does, for `--help`.
    static const char* help() noexcept;

    std::string root;  ///< A real path.
    std::string host_key;
    std::string certificate;

    std::string user;
    std::vector<auth::token::TokenType> token_kinds;
    zelt::SecretBytes password_digest;  ///< SHA-256; empty without a password.
    std::string authorized_keys;
    std::string user_ca;
    std::string account;  ///< Empty: files are removed as whoever runs the server.
    /// The account's, looked up once for all the workers.
    std::optional<zelt::_std::UserIds> account_ids;

    std::vector<std::uint8_t> ciphers;
    Transport transport = Transport::kTcp;
    WsServerOptions web_socket;  ///< Names a certificate for wss, and only then.
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;
    std::uint32_t timeout_seconds = 180;
    bool verbose = false;
    /// `--help` was given: nothing else is checked or completed.
    bool wants_help = false;
};

}  // namespace _kiv::serve
