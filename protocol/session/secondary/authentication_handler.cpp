#include "protocol/session/secondary/authentication_handler.h"

#include <array>

#include "auth/stores/utility.h"
#include "protocol/base/exception.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto {
namespace {

using _kiv::security::KivsUtility;
using zelt::ByteView;
using zelt::MutableByteView;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::crypto::CipherMode;
using zelt::crypto::ZeltCipher;
using zelt::crypto::ZeltMac;

constexpr char kSource[] = "_kiv::proto::KivpSessionSecondaryChannelAuthenticationHandler";

constexpr std::size_t kBlockSize = 16;

}  // namespace

void KivpSessionSecondaryChannelAuthenticationHandler::setup(ByteView key, std::size_t generated_length) {
    const std::lock_guard lock(mutex_);
    if (key.size() < kKeyLength)
        throw ZeltIllegalArgumentException(kSource);
    generated_.resize(generated_length);
    KivsUtility::generate_random_bytes(generated_);
    cipher_ = ZeltCipher::get_instance("AES/CBC/PKCS5Padding");
    key_ = zelt::crypto::key::ZeltSecretKey(key.first(kKeyLength), "AES");
    auto mac = ZeltMac::get_instance("HmacSHA256");
    mac->init(key_);
    mac_ = std::move(mac);
    zelt_log_debug(kSource, "setup done.");
}

ChannelProof KivpSessionSecondaryChannelAuthenticationHandler::query_mac(std::uint16_t channel_number) {
    const std::lock_guard lock(mutex_);
    if (!mac_) {
        zelt_log_info(kSource, "Skipping querying MAC for connecting secondary channels.");
        return {};
    }
    // One block for the IV, and one for the padding.
    ChannelProof proof{zelt::Bytes(generated_.size() + 2 * kBlockSize), compute_mac(channel_number, generated_)};
    zelt_log_debug(kSource, "query_mac gen_len=%zu", proof.mac.size());

    const MutableByteView room(proof.encrypted);
    KivsUtility::generate_random_bytes(room.first(kBlockSize));
    cipher_->init(CipherMode::ENCRYPT_MODE, key_, room.first(kBlockSize));
    proof.encrypted.resize(kBlockSize + cipher_->do_final(generated_, room.subspan(kBlockSize)));
    return proof;
}

void KivpSessionSecondaryChannelAuthenticationHandler::validate_mac(std::uint16_t channel_number, ByteView encrypted,
                                                                    ByteView mac) {
    const std::lock_guard lock(mutex_);
    if (!mac_)
        zelt_log_info(kSource,
                      "Refusing a connecting secondary channel, since there is no key to validate its MAC with.");
    else if (encrypted.size() < kBlockSize || mac.size() != mac_->get_mac_length())
        throw ZeltIllegalArgumentException(kSource);
    else if (is_valid(channel_number, encrypted, mac))
        return;
    throw KivpException(kSource, "MAC is invalid.");
}

bool KivpSessionSecondaryChannelAuthenticationHandler::is_valid(std::uint16_t channel_number, ByteView encrypted,
                                                                ByteView mac) {
    zelt::SecretBytes plaintext(encrypted.size());
    bool is_padded = true;
    try {
        cipher_->init(CipherMode::DECRYPT_MODE, key_, encrypted.first(kBlockSize));
        plaintext.resize(cipher_->do_final(encrypted.subspan(kBlockSize), plaintext));
    } catch (const zelt::_rt::ZeltStdException&) {
        // The key is that of the session's messages too, so bad padding must look like any other wrong proof.
        is_padded = false;
    }
    return ZeltMac::is_equal(compute_mac(channel_number, plaintext), mac) && is_padded;
}

zelt::Bytes KivpSessionSecondaryChannelAuthenticationHandler::compute_mac(std::uint16_t channel_number,
                                                                          ByteView plaintext) {
    std::array<std::uint8_t, sizeof channel_number> number;
    zelt::store_little_endian(number.data(), channel_number);
    zelt::Bytes mac(mac_->get_mac_length());
    mac_->reset();
    mac_->update(number);
    mac_->do_final(plaintext, mac);
    return mac;
}

}  // namespace _kiv::proto
