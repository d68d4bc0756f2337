#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/core/secret.h"

/// How a client negotiates TLS and judges the server's certificate. Each switch lifts its own check and no other.
struct WsTlsOptions {
    std::uint32_t option_mask = 0;  ///< OpenSSL's `SSL_OP_` bits.
    bool ignore_unknown_ca = false;
    bool ignore_revocation = false;
    bool ignore_name_mismatch = false;
    bool ignore_date = false;
    std::string cipher_suites = {};  ///< For TLS 1.3. Empty: OpenSSL's choice.
    std::string cipher_list = {};    ///< For earlier versions. Likewise.
    /// The trusted certificates, and any CRLs to check against, in PEM. Empty: the system's.
    std::string ca_file = {};
};

struct WsProxyOptions {
    /// "[http://][user:password@]host[:port]". Empty: that of `http_proxy` or `HTTP_PROXY`, if any.
    std::string proxy = {};
    /// The hosts and domains that are reached without a proxy, between commas; "*" for all.
    std::string no_proxy = {};
    bool direct = false;  ///< No proxy, whatever else is set.
};

struct WsClientOptions {
    std::optional<WsTlsOptions> tls = {};
    WsProxyOptions route = {};
    /// How long each address of the server or the proxy may take to connect, each wait for the proxy may stall, and the
    /// handshakes may take once the server is reached. 0: as long as they take.
    std::chrono::seconds timeout = {};
};

struct WsServerOptions {
    /// PEM files: the certificate, followed by its chain, and its key. Empty: no TLS.
    std::string certificate_file = {};
    std::string key_file = {};
    std::chrono::milliseconds handshake_timeout = std::chrono::seconds(30);
};

struct WsCredentials {
    std::string user;
    zelt::SecretText password;
};

/// Answers a proxy's challenge, or gives nothing, which fails the connection.
using WsCredentialCallback =
    std::function<std::optional<WsCredentials>(const std::string& proxy_name, const std::string& realm)>;
