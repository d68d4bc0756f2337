#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/handlers/handler_bases.h"
#include "auth/interaction/notifications.h"
#include "auth/interaction/questions.h"
#include "auth/stores/cert_path_validator.h"

namespace _kiv::proto::security {

/// What becomes of a host key that known_hosts does not list for the host, be the host new or its key changed.
enum class StrictHostKeyChecking : std::uint32_t {
    kNo,   ///< It is recorded and trusted.
    kYes,  ///< It is rejected.
    kAsk,
};

struct ServerVerification {
    ServerCertPolicy policy = {};
    /// As the user gave it. The port is no part of it, so all ports of a host share one entry in known_hosts.
    std::string host_name = {};
    _kiv::security::CertValidationOptions certificate = {};
    StrictHostKeyChecking host_key_checking = StrictHostKeyChecking::kYes;
    /// Where .kiv/known_hosts is. Unset: the user's.
    std::optional<std::string> home_directory = {};
};

/// Decides on the client whether the server is who it should be. The server shows a certificate chain or a bare host
/// key, a public key made for this session, and its signature over that. The session owns the handler, gives it those
/// items in DER, asks `verify`, and protects its master key with the verified key.
///
/// Keys and certificates that cannot be decoded raise exceptions of the security tree.
class KivpSessionServerCertHandler final : public KivpServerCertHandler {
public:
    using Confirmation = interaction::handler::KivpKnownHostsKeyConfirmationEventHandler;
    using PublicKey = zelt::security::key::ZeltPublicKey;

    /// `confirmation` must outlive the handler. A mode without a name raises `ZeltIllegalArgumentException`.
    KivpSessionServerCertHandler(ServerVerification settings, Confirmation& confirmation);
    static std::unique_ptr<KivpSessionServerCertHandler> create(ServerVerification settings,
                                                                Confirmation& confirmation) {
        return std::make_unique<KivpSessionServerCertHandler>(std::move(settings), confirmation);
    }

    void set_host_key(zelt::ByteView encoded);
    /// It wins over a host key.
    void set_server_certificate(zelt::ByteView encoded);
    void add_chain_certificate(zelt::ByteView encoded);
    void set_session_public_key(zelt::ByteView encoded) { session_public_key_ = zelt::copy_of(encoded); }
    void set_signature(zelt::ByteView signature) { signature_ = zelt::copy_of(signature); }

    /// True when the certificate or host key is trusted and has signed the session's key; the log tells why not. It may
    /// wait for the user, and records a host key before it looks at the signature. A verdict uses up certificate and
    /// host key: asked again, it repeats a true one and otherwise throws `ZeltIllegalStateException`.
    [[nodiscard]] bool verify();

    bool has_verified_key() const noexcept { return verified_key_ != nullptr; }
    /// The session's public key. Throws `ZeltIllegalStateException` before a true verdict.
    const PublicKey& get_verified_key() const;

    /// Puts the host key's fingerprint and description into the event, if `verify` has made them.
    void report_host_key(interaction::KivpSessionEvent& event) const;

private:
    using Certificate = zelt::security::cert::ZeltX509Certificate;

    bool validate_chain() const;
    bool verify_signature(const PublicKey& signer);

    bool verify_known_host();
    bool accept_unlisted_key(const std::string& path, bool key_changed);
    bool confirm_host_key(bool key_changed) const;
    void describe_host_key();

    ServerVerification settings_;
    Confirmation& confirmation_;

    std::unique_ptr<PublicKey> host_key_;
    std::unique_ptr<Certificate> server_certificate_;
    std::vector<std::unique_ptr<Certificate>> chain_;
    zelt::Bytes session_public_key_;
    zelt::Bytes signature_;

    std::unique_ptr<PublicKey> verified_key_;
    std::string fingerprint_;
    std::string key_description_;
};

}  // namespace _kiv::proto::security
