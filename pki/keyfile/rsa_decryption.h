#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "runtime/core/secret.h"

struct evp_pkey_st;

namespace zelt::security::_pki {

/// The message of `message_size` bytes in a block as RSA decryption leaves it, padded for RSAES-PKCS1-v1_5 (RFC 8017,
/// 7.2.2, step 3); nothing for any other block. Every byte is looked at, whatever the earlier ones were, so that the
/// time that it takes tells nothing of the padding or of the size of a message: a message of another size is refused
/// as a wrong padding is.
std::optional<SecretBytes> take_pkcs1_message(ByteView encoded, std::size_t message_size);

/// An RSA private key that libcrypto holds ready for RSAES-PKCS1-v1_5 decryption (RFC 8017, 7.2.2), blinded, with its
/// result checked against the public exponent. Once made, any thread may use it, several at once.
///
/// A key's first private operation in libcrypto sets up its Montgomery contexts and the blinding of the thread that
/// makes it; the first one on any other thread sets up the blinding that all the others share. `prepare` makes both,
/// which takes a few milliseconds, so that no later decryption pays for them.
class RsaDecryptionKey {
public:
    /// Null for anything but the PKCS #8 PrivateKeyInfo of an RSA key of two primes, as it is written in DER, and for
    /// a key that does not decrypt what its public half encrypts. Runs at the priority of the calling thread, which
    /// the second thread that it starts inherits. Throws `ZeltStdException` when libcrypto fails for want of memory.
    static std::unique_ptr<RsaDecryptionKey> prepare(ByteView private_key_info);

    RsaDecryptionKey(const RsaDecryptionKey&) = delete;
    RsaDecryptionKey& operator=(const RsaDecryptionKey&) = delete;
    ~RsaDecryptionKey();

    /// Whether the block has the modulus's length and is below it, as every block that the public half makes is.
    /// Neither tells anything of the private key.
    bool takes(ByteView block) const;

    /// The message of `message_size` bytes in a block that `takes`, as `take_pkcs1_message` finds it.
    std::optional<SecretBytes> decrypt(ByteView block, std::size_t message_size) const;

private:
    explicit RsaDecryptionKey(evp_pkey_st* key, Bytes modulus) noexcept;

    /// Encrypts a random message with the public half and decrypts it: true when the message comes back.
    bool round_trip() const;

    evp_pkey_st* key_;
    /// Big-endian, as long as a block.
    Bytes modulus_;
};

}  // namespace zelt::security::_pki
