#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "auth/tokens/rsa_token.h"
#include "runtime/core/secret.h"

namespace _kiv::auth::token {

/// Signs for an RSA token's answer on a thread of its own, while the login still waits on the network, so that the
/// answer need not wait for the signature. It works unheard: whatever goes wrong here, the token meets again when it
/// signs for itself, and reports. The client's authentication handler owns it; destroying it waits for the thread.
class KivsaRsaSignatureAhead {
public:
    /// Runs on the new thread and gives the text of the key to sign with, or an empty text for none.
    using KeyFinder = std::function<zelt::SecretText()>;

    KivsaRsaSignatureAhead(KeyFinder find_key, zelt::SecretText passphrase, SignatureAlgorithm algorithm);
    KivsaRsaSignatureAhead(const KivsaRsaSignatureAhead&) = delete;
    KivsaRsaSignatureAhead& operator=(const KivsaRsaSignatureAhead&) = delete;
    ~KivsaRsaSignatureAhead();

    /// The signature, to one caller, if it was made with this key, pass phrase and algorithm. It waits for the thread,
    /// which reads the same files as the caller has just read and then computes.
    std::optional<KivsaRsaSignature> take(std::string_view key_text, std::string_view passphrase,
                                          SignatureAlgorithm algorithm);

private:
    void run(const KeyFinder& find_key) noexcept;
    void finish(zelt::SecretText key_text, std::optional<KivsaRsaSignature> signature);

    const zelt::SecretText passphrase_;
    const SignatureAlgorithm algorithm_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool is_finished_ = false;
    zelt::SecretText key_text_;
    std::optional<KivsaRsaSignature> signature_;
    std::thread thread_;
};

}  // namespace _kiv::auth::token
