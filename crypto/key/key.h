#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "crypto/key/cloneable.h"
#include "runtime/core/secret.h"

namespace zelt::security::spec {
class ZeltPKCS8EncodedKeySpec;
class ZeltX509EncodedKeySpec;
}  // namespace zelt::security::spec

namespace zelt::security::key {

/// A key as a value: an algorithm name and encoded bytes, which are never checked here and are wiped on release.
/// The dynamic class tells the encoding, so keep a key by its own class or by `clone`, never by a copy of its base.
class ZeltKey {
public:
    using Root = ZeltKey;

    ZeltKey() = default;
    ZeltKey(ByteView encoded, std::string algorithm)
        : algorithm_(std::move(algorithm)), encoded_(secret_copy_of(encoded)) {}
    ZeltKey(const ZeltKey&) = default;
    ZeltKey& operator=(const ZeltKey& other);
    virtual ~ZeltKey() = default;

    std::unique_ptr<ZeltKey> clone() const { return duplicate(); }

    const std::string& get_algorithm() const noexcept { return algorithm_; }
    ByteView get_encoded() const noexcept { return encoded_; }
    /// Copies the bytes out and returns their number. A null or short buffer throws `ZeltInsufficientBufferException`.
    std::size_t get_encoded(MutableByteView buffer) const;

    /// Wipes the bytes; the name stays.
    void clear() noexcept { wipe(encoded_); }

protected:
    virtual std::unique_ptr<ZeltKey> duplicate() const { return std::make_unique<ZeltKey>(*this); }

private:
    std::string algorithm_;
    SecretBytes encoded_;
};

class ZeltPrivateKey : public Cloneable<ZeltPrivateKey, ZeltKey> {
public:
    using Cloneable::Cloneable;
};

/// Anything that a caller wants to travel with a public key.
class KeyAttachment {
public:
    virtual ~KeyAttachment() = default;
    virtual std::unique_ptr<KeyAttachment> clone() const = 0;
};

class ZeltPublicKey : public Cloneable<ZeltPublicKey, ZeltKey> {
public:
    using Cloneable::Cloneable;
    ZeltPublicKey() = default;
    ZeltPublicKey(const ZeltPublicKey& other);
    ZeltPublicKey& operator=(const ZeltPublicKey& other);

    /// The object stays the caller's. A copy of this key gets a clone of it, which that copy owns.
    void set_attachment(KeyAttachment* attachment) noexcept { attachment_ = attachment; }
    KeyAttachment* get_attachment() const noexcept { return attachment_; }
    void reset_attachment() noexcept { attachment_ = nullptr; }

private:
    void clone_attachment_of(const ZeltPublicKey& other);

    std::unique_ptr<KeyAttachment> cloned_attachment_;
    KeyAttachment* attachment_ = nullptr;
};

class ZeltRSAPrivateKey : public Cloneable<ZeltRSAPrivateKey, ZeltPrivateKey> {};
class ZeltRSAPublicKey : public Cloneable<ZeltRSAPublicKey, ZeltPublicKey> {};

namespace _factory {

/// Its bytes are a PKCS #8 PrivateKeyInfo in DER.
class ZeltPKCS8PrivateKey : public Cloneable<ZeltPKCS8PrivateKey, ZeltPrivateKey> {
public:
    using Cloneable::Cloneable;
    static std::unique_ptr<ZeltPKCS8PrivateKey> from_key_spec(const spec::ZeltPKCS8EncodedKeySpec& spec,
                                                              std::string algorithm);
};

/// Its bytes are an X.509 SubjectPublicKeyInfo in DER.
class ZeltX509PublicKey : public Cloneable<ZeltX509PublicKey, ZeltPublicKey> {
public:
    using Cloneable::Cloneable;
    static std::unique_ptr<ZeltX509PublicKey> from_key_spec(const spec::ZeltX509EncodedKeySpec& spec,
                                                            std::string algorithm);
};

}  // namespace _factory
}  // namespace zelt::security::key

namespace zelt::crypto::key {

/// The raw bytes of a symmetric key, as ciphers and MACs take it.
class ZeltSecretKey : public security::Cloneable<ZeltSecretKey, security::key::ZeltKey> {
public:
    using Cloneable::Cloneable;
};

}  // namespace zelt::crypto::key
