#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "crypto/certificate.h"
#include "crypto/exceptions.h"
#include "crypto/key/key.h"

namespace zelt::security {

namespace _filter {
class ZeltSignatureFilter;
}

/// RSASSA-PKCS1-v1_5. Each message takes one initialisation, any number of `update`, then `sign` or `verify`. A key
/// that cannot be decoded throws `ZeltInvalidKeyException`. One thread at a time.
class ZeltSignature {
public:
    /// "SHA1WithRSA" or "SHA256WithRSA", in whatever case; others throw `ZeltNoSuchAlgorithmException`.
    static std::unique_ptr<ZeltSignature> get_instance(std::string_view algorithm);
    explicit ZeltSignature(std::unique_ptr<_filter::ZeltSignatureFilter> engine);
    ~ZeltSignature();

    void init_sign(const key::ZeltPrivateKey& key);
    void init_verify(const key::ZeltPublicKey& key);
    void init_verify(const cert::ZeltCertificate& certificate);

    void update(ByteView input);
    /// Returns the bytes written, as many as the modulus has. A short buffer throws `ZeltSignatureException` and keeps
    /// the message.
    std::size_t sign(MutableByteView signature);
    [[nodiscard]] bool verify(ByteView signature);

private:
    _filter::ZeltSignatureFilter& engine() const;

    std::unique_ptr<_filter::ZeltSignatureFilter> engine_;
};

}  // namespace zelt::security
