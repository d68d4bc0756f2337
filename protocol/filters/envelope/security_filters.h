#pragma once

// A secure message holds a fresh IV and the ciphertext of one whole message. Under CBC and CTR a MAC of the secure
// sequence, the inner type and the plaintext follows; GCM binds the channel and the sequence as associated data.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "crypto/cipher.h"
#include "crypto/mac.h"
#include "product/services/ipc/shared_data.h"
#include "protocol/filters/envelope/inner_message_reader.h"
#include "protocol/messages/session/envelope.h"

namespace _kiv::proto::msg::filter {

/// What both filters of a channel are made from, at both its ends. The bytes are copied.
struct SecurityParameters {
    std::uint8_t cipher = 0;
    zelt::ByteView key;  ///< At least as long as the cipher's key, which is its beginning.
    std::uint8_t digest = 0;
    bool mac_disabled = false;
    zelt::ByteView channel_context = {};
};

/// The cipher and the MAC of one direction of a channel.
class MessageProtection {
public:
    const std::string& get_transformation() const { return cipher_->get_algorithm(); }
    bool has_integrity() const noexcept { return mac_ || associated_data_; }
    /// "AEAD" for a cipher that authenticates. Throws `ZeltIllegalStateException` without integrity.
    std::string get_mac_name() const;

protected:
    static constexpr std::size_t kBlockSize = 16;

    /// Throws `ZeltIllegalArgumentException` for an unknown cipher or a short key.
    MessageProtection(const char* source, zelt::crypto::CipherMode mode, const SecurityParameters& parameters);
    ~MessageProtection() = default;

    /// Encrypts or decrypts a whole message, in place if need be, and returns the length of the result.
    std::size_t transform(zelt::ByteView iv, std::uint32_t sequence, zelt::ByteView input,
                          zelt::MutableByteView output);
    /// 0 without a MAC.
    std::size_t get_mac_length() const { return mac_ ? mac_->get_mac_length() : 0; }
    /// Fills `mac`, which has that length.
    void compute_mac(zelt::ByteView iv, std::uint32_t sequence, MessageType inner_type, zelt::ByteView plaintext,
                     zelt::MutableByteView mac);

private:
    const char* source_;
    zelt::crypto::CipherMode mode_;
    std::unique_ptr<zelt::crypto::ZeltCipher> cipher_;
    zelt::crypto::key::ZeltSecretKey key_;
    std::unique_ptr<zelt::crypto::ZeltMac> mac_;
    bool mac_keyed_per_message_ = false;
    std::optional<std::array<std::uint8_t, 16>> associated_data_;
};

/// Fresh random IVs, drawn from the system for many messages at once: a call for each would cost more than the
/// message's encryption. None is handed out twice.
class RandomIvs {
public:
    static constexpr std::size_t kSize = 16;

    /// Throws `ZeltStdException` when the system has no random bytes to give.
    void draw(std::span<std::uint8_t, kSize> iv);

private:
    std::array<std::uint8_t, 64 * kSize> drawn_;
    std::size_t used_ = drawn_.size();
};

/// Makes a secure message of each message that is written to it. The negotiation uses it first, then the encrypter.
class KivpMessageEncryptionFilter final
    : public KivpMessageIOFilter,
      public MessageProtection,
      public ipc::RefusesTransfer<"_kiv::proto::msg::filter::KivpMessageEncryptionFilter"> {
public:
    explicit KivpMessageEncryptionFilter(const SecurityParameters& parameters);
    ~KivpMessageEncryptionFilter() override;

    /// After a prepared message has been written: its envelope, which holds it and is not prepared yet. Else null.
    MessageRef<KivpSecureMessage> take_secure_msg() noexcept { return std::move(finished_); }

    void prepare_header(KivpMessageHeader& header) override { begin_secure_msg(header); }
    void end_header(bool end_of_stream) override;
    void abort_header(const zelt::_rt::ZeltException&) override { clear_msg(); }
    void begin_msg(KivpMessage& message) override;
    void write(zelt::ByteView bytes) override;
    zelt::MutableByteView room() override;
    void commit(std::size_t count) override;
    void end_msg() override { finish_secure_msg(); }
    void clear_msg() override;

private:
    void begin_secure_msg(const KivpMessageHeader& inner);
    void finish_secure_msg();
    void require_room(std::size_t count) const;
    void drop_payload() noexcept;

    std::uint32_t next_sequence_ = 0;
    RandomIvs ivs_;
    KivpMessageHeader secure_header_;
    MessageRef<> inner_;
    /// The IV, then the message as it is written. That is encrypted where it lies, in one call of the cipher.
    Bytes payload_;
    std::size_t announced_ = 0;
    std::size_t supplied_ = 0;
    MessageRef<KivpSecureMessage> finished_;
};

/// Opens secure messages, which must come in the order in which they were made. After `decrypt_msg` the inner message
/// is read from it. The negotiation uses it first, then the decrypter.
class KivpMessageDecryptionFilter final
    : public InnerMessageReader,
      public MessageProtection,
      public ipc::RefusesTransfer<"_kiv::proto::msg::filter::KivpMessageDecryptionFilter"> {
public:
    explicit KivpMessageDecryptionFilter(const SecurityParameters& parameters);

    /// Throws `KivpException` for a wrong MAC or sequence, and the cipher's own exception for bad padding or a bad
    /// tag. There is then nothing to read.
    void decrypt_msg(const KivpSecureMessage& envelope);
    /// Throws `ZeltIllegalArgumentException` when decrypted bytes are left over.
    void end_msg() override;

private:
    void log_irregular_sequence(std::uint32_t sequence);

    std::uint32_t expected_sequence_ = 0;
    std::uint32_t previous_sequence_ = UINT32_MAX;
    zelt::SecretBytes plaintext_;
    Bytes computed_mac_;
};

}  // namespace _kiv::proto::msg::filter
