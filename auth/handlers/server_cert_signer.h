#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "auth/handlers/handler_bases.h"
#include "auth/handlers/session_key_pair.h"
#include "crypto/key/key.h"
#include "crypto/key/key_pair.h"
#include "pki/keyfile/rsa_decryption.h"

namespace zelt::security::key {
class ZeltKeyStore;
}

namespace _kiv::proto::security {

/// What the serving side shows to prove who it is: its certificate and chain or else its public key, an RSA key pair
/// made for this one session, and its signature over the public half. All is prepared from the process-wide key store
/// on construction, which takes as long as generating a key, and never changes. The session owns it.
///
/// Enabled without a loaded key store, it throws `ZeltNullPointerException`; with a store that lacks the server's
/// private key, it holds nothing.
class KivpServerSessionServerCertHandler final : public KivpServerCertHandler {
public:
    /// The size of the session key pair's modulus.
    static constexpr std::uint32_t kSessionKeyBits = 2048;

    /// A fresh pair in `session_keys`, made for this session alone, spares the handler making one, and its signature
    /// spares the signing; a null pair is made here, an empty signature made here.
    KivpServerSessionServerCertHandler(bool enabled, ServerCertPolicy policy,
                                       _kiv::security::KivsSessionKeyPair session_keys = {});
    /// The same keys, prepared for nothing.
    KivpServerSessionServerCertHandler(const KivpServerSessionServerCertHandler& other);
    KivpServerSessionServerCertHandler& operator=(const KivpServerSessionServerCertHandler&) = delete;
    /// Ends a preparation of the private key that waits to begin, and waits for one that is under way.
    ~KivpServerSessionServerCertHandler() override;

    static std::unique_ptr<KivpServerSessionServerCertHandler> create(
        bool enabled, ServerCertPolicy policy, _kiv::security::KivsSessionKeyPair session_keys = {}) {
        return std::make_unique<KivpServerSessionServerCertHandler>(enabled, policy, std::move(session_keys));
    }

    /// The server's signature over the DER of a session's public key, from the process-wide key store; empty when the
    /// store holds no private key of the server's.
    static zelt::Bytes sign_session_key(zelt::ByteView session_public_key);

    /// Whether the session presents credentials at all.
    bool is_enabled() const noexcept { return enabled_; }

    // The session's own private key. This getter and the next throw `ZeltIllegalStateException` when there is none.
    bool has_private_key() const noexcept { return session_private_key_ != nullptr; }
    const zelt::security::key::ZeltPrivateKey& get_private_key() const;

    /// Readies the private key for the client's key exchange, `after` a while, on a thread of its own at the idle
    /// priority, for an owner that waits for a client meanwhile: that takes a few milliseconds of processor time, and
    /// spares the key exchange about half a millisecond. Once, and only before the session starts.
    void prepare_private_key(std::chrono::milliseconds after);
    /// The private key made ready, once it is; null before, and without `prepare_private_key`. Asking before it is
    /// ready ends a wait for the preparation to begin, which would only compete with the session now.
    const zelt::security::_pki::RsaDecryptionKey* get_prepared_private_key() const;
    /// Whether the preparation has ended with the key ready. It calls nothing off.
    bool is_private_key_prepared() const noexcept { return is_prepared_.load(std::memory_order_acquire); }

    // Keys and certificates are in DER.
    bool has_server_public_key() const;
    zelt::ByteView get_server_public_key() const;

    bool has_server_certificate() const noexcept { return !server_certificate_.empty(); }
    zelt::ByteView get_server_certificate() const noexcept { return server_certificate_; }
    /// Without the server's own certificate.
    std::size_t get_chain_length() const noexcept { return chain_.size(); }
    /// An index beyond the chain raises `ZeltIllegalArgumentException`.
    zelt::ByteView get_chain_certificate(std::size_t index) const;

    /// The message that is signed.
    zelt::ByteView get_session_public_key() const noexcept { return session_public_key_; }
    zelt::ByteView get_signature() const noexcept { return signature_; }

private:
    void gen_msg_sig(_kiv::security::KivsSessionKeyPair session_keys);
    void copy_certificates(const zelt::security::key::ZeltKeyStore& store);

    bool enabled_;
    zelt::Bytes server_certificate_;
    std::vector<zelt::Bytes> chain_;
    std::shared_ptr<const zelt::security::key::ZeltPrivateKey> session_private_key_;
    zelt::Bytes session_public_key_;
    zelt::Bytes signature_;

    void prepare_when_due(std::chrono::milliseconds after);

    std::unique_ptr<const zelt::security::_pki::RsaDecryptionKey> prepared_key_;
    /// Publishes `prepared_key_` to the session's thread.
    std::atomic<bool> is_prepared_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    /// Under `mutex_`: the preparation is not to begin.
    mutable bool is_called_off_ = false;
    /// Last: it uses all of the above.
    std::thread preparer_;
};

}  // namespace _kiv::proto::security
