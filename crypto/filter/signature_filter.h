#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "crypto/certificate.h"
#include "crypto/key/key.h"

namespace CryptoPP {
class PK_MessageAccumulator;
class PK_Signer;
class PK_Verifier;
class RandomNumberGenerator;
}  // namespace CryptoPP

namespace zelt::security::_filter {

/// One signature scheme behind a `ZeltSignature`, whose operations these are. The derived class makes the library's
/// signer and verifier from keys; this class holds them and the message that is pending.
class ZeltSignatureFilter {
public:
    virtual ~ZeltSignatureFilter();

    virtual void init_sign(const key::ZeltPrivateKey& key) = 0;
    virtual void init_verify(const key::ZeltPublicKey& key) = 0;
    void init_verify(const cert::ZeltCertificate& certificate) { init_verify(certificate.get_public_key()); }

    void update(ByteView input);
    std::size_t sign(MutableByteView signature);
    bool verify(ByteView signature);
    /// Forgets both keys and the message.
    void reset() noexcept;

protected:
    ZeltSignatureFilter();

    // Each starts a message.
    void set_signer(std::unique_ptr<CryptoPP::PK_Signer> signer);
    void set_verifier(std::unique_ptr<CryptoPP::PK_Verifier> verifier);

private:
    void check_message_pending() const;

    std::unique_ptr<CryptoPP::RandomNumberGenerator> random_;
    std::unique_ptr<CryptoPP::PK_Signer> signer_;
    std::unique_ptr<CryptoPP::PK_Verifier> verifier_;
    std::unique_ptr<CryptoPP::PK_MessageAccumulator> message_;
};

struct ZeltSignatureFilterFactory {
    /// An unknown name throws `ZeltNoSuchAlgorithmException`.
    static std::unique_ptr<ZeltSignatureFilter> create(std::string_view algorithm);
};

}  // namespace zelt::security::_filter
