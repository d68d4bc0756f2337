#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "crypto/cipher.h"
#include "crypto/mac.h"
#include "product/services/ipc/shared_data.h"

namespace _kiv::proto {

/// Shows that a connection is the channel of that number in the session that has that key.
struct ChannelProof {
    /// A fresh IV, and random bytes under AES-256-CBC.
    zelt::Bytes encrypted;
    /// HMAC-SHA-256 of the channel's number, low byte first, and those bytes.
    zelt::Bytes mac;
};

/// Makes a client's proofs and checks them on the server. The cluster owns it, and any thread may call it.
class KivpSessionSecondaryChannelAuthenticationHandler final
    : public ipc::RefusesTransfer<"_kiv::proto::KivpSessionSecondaryChannelAuthenticationHandler"> {
public:
    static constexpr std::size_t kKeyLength = 32;

    /// The cipher and the MAC share the beginning of the key. A short one is a `ZeltIllegalArgumentException`.
    void setup(zelt::ByteView key, std::size_t generated_length);

    /// Empty before `setup`.
    ChannelProof query_mac(std::uint16_t channel_number);
    /// Throws `KivpException` for a wrong proof, which before `setup` is any, and `ZeltIllegalArgumentException` for
    /// one of an impossible size.
    void validate_mac(std::uint16_t channel_number, zelt::ByteView encrypted, zelt::ByteView mac);

private:
    zelt::Bytes compute_mac(std::uint16_t channel_number, zelt::ByteView plaintext);
    bool is_valid(std::uint16_t channel_number, zelt::ByteView encrypted, zelt::ByteView mac);

    std::mutex mutex_;
    zelt::SecretBytes generated_;
    zelt::crypto::key::ZeltSecretKey key_;
    std::unique_ptr<zelt::crypto::ZeltCipher> cipher_;
    /// Null before `setup`.
    std::unique_ptr<zelt::crypto::ZeltMac> mac_;
};

}  // namespace _kiv::proto
