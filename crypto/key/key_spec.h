#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/key/cloneable.h"
#include "runtime/core/secret.h"

namespace zelt::security::spec {

/// Key material on its way between a file or a peer and a key factory. A value.
class ZeltKeySpec {
public:
    using Root = ZeltKeySpec;

    ZeltKeySpec() = default;
    ZeltKeySpec(const ZeltKeySpec&) = default;
    ZeltKeySpec& operator=(const ZeltKeySpec&) = default;
    virtual ~ZeltKeySpec() = default;

    std::unique_ptr<ZeltKeySpec> clone() const { return duplicate(); }

protected:
    virtual std::unique_ptr<ZeltKeySpec> duplicate() const { return std::make_unique<ZeltKeySpec>(*this); }
};

/// A key in DER, unchecked.
class ZeltEncodedKeySpec : public Cloneable<ZeltEncodedKeySpec, ZeltKeySpec> {
public:
    /// Flags of `to_text`. One of the two syntaxes is required, and the generic one wins.
    enum TextFlag : unsigned {
        kWholePem = 0x01,       ///< With the armour lines; otherwise the Base64 alone.
        kLineBreaks = 0x02,     ///< Keeps the line feeds of the bare Base64.
        kGenericSyntax = 0x10,  ///< "PRIVATE KEY" or "PUBLIC KEY".
        kPkcs1Syntax = 0x20,    ///< "RSA PRIVATE KEY" or "RSA PUBLIC KEY".
    };

    ZeltEncodedKeySpec() = default;
    explicit ZeltEncodedKeySpec(ByteView encoded) : encoded_(secret_copy_of(encoded)) {}

    ByteView get_encoded() const noexcept { return encoded_; }
    /// Copies the bytes out and returns their number. A null or short buffer throws `ZeltInsufficientBufferException`.
    std::size_t get_encoded(MutableByteView buffer) const;

private:
    SecretBytes encoded_;
};

/// A PKCS #8 PrivateKeyInfo.
class ZeltPKCS8EncodedKeySpec : public Cloneable<ZeltPKCS8EncodedKeySpec, ZeltEncodedKeySpec> {
public:
    using Cloneable::Cloneable;

    /// Reads a PEM, OpenSSH or PuTTY private key. Any other text, damaged data and a wrong pass phrase throw
    /// `ZeltIllegalArgumentException`.
    static std::unique_ptr<ZeltPKCS8EncodedKeySpec> from_text(std::string_view text, std::string_view pass_phrase = {});
    SecretText to_text(unsigned flags) const;
    /// Adds a NUL that the result does not count. A short buffer throws `ZeltInsufficientBufferException`.
    std::size_t to_text(unsigned flags, std::span<char> buffer) const;
};

/// An X.509 SubjectPublicKeyInfo.
class ZeltX509EncodedKeySpec : public Cloneable<ZeltX509EncodedKeySpec, ZeltEncodedKeySpec> {
public:
    using Cloneable::Cloneable;

    /// Reads a PEM, "ssh-rsa" or SSH2 public key, and fails as the private form does.
    static std::unique_ptr<ZeltX509EncodedKeySpec> from_text(std::string_view text);
    std::string to_text(unsigned flags) const;
    std::size_t to_text(unsigned flags, std::span<char> buffer) const;
};

}  // namespace zelt::security::spec

namespace zelt::crypto::spec {

/// The raw bytes of a symmetric key with the name of its algorithm.
class ZeltSecretKeySpec : public security::Cloneable<ZeltSecretKeySpec, security::spec::ZeltKeySpec> {
public:
    ZeltSecretKeySpec() = default;
    ZeltSecretKeySpec(ByteView bytes, std::string algorithm)
        : algorithm_(std::move(algorithm)), bytes_(secret_copy_of(bytes)) {}

    const std::string& get_algorithm() const noexcept { return algorithm_; }
    std::size_t get_length() const noexcept { return bytes_.size(); }
    /// Copies the bytes out and returns their number. A short buffer throws `ZeltIllegalArgumentException`.
    std::size_t get_encoded(MutableByteView buffer) const;
    void clear() noexcept { wipe(bytes_); }

private:
    std::string algorithm_;
    SecretBytes bytes_;
};

}  // namespace zelt::crypto::spec
