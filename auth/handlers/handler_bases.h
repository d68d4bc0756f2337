#pragma once

namespace _kiv::proto::security {

/// A session's part in authenticating the client: answering on the client, asking on the serving side.
class KivpClientAuthHandler {
public:
    virtual ~KivpClientAuthHandler() = default;
};

struct ServerCertPolicy {
    bool security_required = false;   ///< RequireServerCertificateSecurity
    bool invalid_cert_fatal = false;  ///< RejectFallbackServerCertificateSecurity
};

/// A session's part in authenticating the server: proving on the serving side, verifying on the client. The handler
/// carries the policy, and the session enforces it.
class KivpServerCertHandler {
public:
    virtual ~KivpServerCertHandler() = default;

    bool is_server_cert_security_required() const noexcept { return policy_.security_required; }
    bool is_invalid_cert_fatal() const noexcept { return policy_.invalid_cert_fatal; }

protected:
    explicit KivpServerCertHandler(ServerCertPolicy policy) noexcept : policy_(policy) {}

private:
    ServerCertPolicy policy_;
};

}  // namespace _kiv::proto::security
