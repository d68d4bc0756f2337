#pragma once

// The offers of ciphers and digests that a HELLO makes, the server's choices, and the identifiers that they carry.

#include "protocol/codec/body.h"

namespace _kiv::proto::msg::_struct::body {

/// The identifiers of the cipher transformations that have a name in the configuration.
namespace cipher_id {

inline constexpr std::uint8_t kPlain = 1;
inline constexpr std::uint8_t kAes128CbcHmac = 2;
inline constexpr std::uint8_t kAes192CbcHmac = 4;
inline constexpr std::uint8_t kAes256CbcHmac = 8;
inline constexpr std::uint8_t kAes128CbcVmac = 25;
inline constexpr std::uint8_t kAes192CbcVmac = 26;
inline constexpr std::uint8_t kAes256CbcVmac = 27;
inline constexpr std::uint8_t kAes128CbcVmac64 = 29;
inline constexpr std::uint8_t kAes192CbcVmac64 = 30;
inline constexpr std::uint8_t kAes256CbcVmac64 = 31;
inline constexpr std::uint8_t kAes128CtrHmac = 37;
inline constexpr std::uint8_t kAes192CtrHmac = 38;
inline constexpr std::uint8_t kAes256CtrHmac = 39;
inline constexpr std::uint8_t kAes128CtrVmac = 41;
inline constexpr std::uint8_t kAes192CtrVmac = 42;
inline constexpr std::uint8_t kAes256CtrVmac = 43;
inline constexpr std::uint8_t kAes128CtrVmac64 = 45;
inline constexpr std::uint8_t kAes192CtrVmac64 = 46;
inline constexpr std::uint8_t kAes256CtrVmac64 = 47;
inline constexpr std::uint8_t kAes128Gcm = 49;
inline constexpr std::uint8_t kAes192Gcm = 50;
inline constexpr std::uint8_t kAes256Gcm = 51;

}  // namespace cipher_id

/// The identifiers of the digests that have a name in the configuration.
namespace digest_id {

inline constexpr std::uint8_t kNone = 1;
inline constexpr std::uint8_t kMd5 = 4;
inline constexpr std::uint8_t kSha160 = 5;
inline constexpr std::uint8_t kSha224 = 6;
inline constexpr std::uint8_t kSha256 = 7;
inline constexpr std::uint8_t kSha384 = 8;
inline constexpr std::uint8_t kSha512 = 9;
inline constexpr std::uint8_t kMm32 = 16;
inline constexpr std::uint8_t kMm128 = 17;
inline constexpr std::uint8_t kXxh3 = 18;
inline constexpr std::uint8_t kXxh128 = 19;
inline constexpr std::uint8_t kXxh64 = 20;
inline constexpr std::uint8_t kXxh32 = 21;

}  // namespace digest_id

/// The two flag bytes of a cipher offer and of its answer.
class CipherFlags : public FlagByte {
public:
    static constexpr std::uint8_t kEncryptHeader = 0x80;
    static constexpr std::uint8_t kEncryptContent = 0x40;
    /// In the second byte: secure messages carry no MAC.
    static constexpr std::uint8_t kNoIntegrityCheck = 0x80;

    KIV_BITS(std::uint8_t, has_flags2, add_flags2, remove_flags2, flags2_);
    std::uint8_t get_flags2() const noexcept { return flags2_; }

protected:
    std::uint8_t flags2_ = 0;
};

/// The transformations that the client accepts, best first.
class KivpStructBlockCipherExtensionBody final : public Body<"BlockCipher", body_type::kBlockCipher, Length::kOpen>,
                                                 public CipherFlags {
public:
    // These take 16 bits because that is how the server's choice travels.
    static bool is_known_transformation(std::uint16_t id) noexcept;
    /// Every known transformation but the plain one.
    static bool is_supported_transformation(std::uint16_t id) noexcept;
    /// Authenticated by an HMAC over the negotiated digest.
    static bool is_transformation_group(std::uint16_t id) noexcept;
    static bool is_cbc_transformation(std::uint16_t id) noexcept;
    static bool is_ctr_transformation(std::uint16_t id) noexcept;
    static bool is_gcm_transformation(std::uint16_t id) noexcept;
    /// Authenticated by "VmacAES".
    static bool is_mac_variant_a(std::uint16_t id) noexcept;
    /// Authenticated by "VmacAES64".
    static bool is_mac_variant_b(std::uint16_t id) noexcept;
    /// 0 for an identifier that names no cipher.
    static unsigned get_key_bits(std::uint16_t id) noexcept;

    void add_transformation(std::uint8_t id);
    bool has_transformation(std::uint16_t id) const noexcept;
    std::size_t get_transformation_count() const noexcept { return ids_.size(); }
    /// Throws `KivpStructException` beyond the end.
    std::uint8_t get_transformation_at(std::size_t index) const;

private:
    void code(Fields& io) override {
        io(flags_, flags2_);
        io.counted(ids_);
    }

    Bytes ids_;
};

class KivpStructBlockCipherResponseExtensionBody final
    : public Body<"BlockCipherResponse", body_type::kBlockCipherResponse, Length::kIgnored>,
      public CipherFlags {
public:
    KIV_FIELD(std::uint16_t, get_transformation, set_transformation, id_);

private:
    void code(Fields& io) override { io(flags_, flags2_, id_); }

    std::uint16_t id_ = 0;
};

/// The digests that the client accepts, best first.
class KivpStructMessageDigestExtensionBody final
    : public Body<"MessageDigest", body_type::kMessageDigest, Length::kOpen> {
public:
    /// False for `digest_id::kNone`, which names no digest.
    static bool is_known_digest(std::uint8_t id) noexcept;
    /// Cryptographic, and so fit for an HMAC.
    static bool is_digest_group(std::uint8_t id) noexcept;
    /// 0 for `digest_id::kNone`. Throws `KivpStructException` for an unknown identifier.
    static unsigned get_digest_bits(std::uint8_t id);

    void add_algorithm(std::uint8_t id);
    std::size_t get_algorithm_count() const noexcept { return ids_.size(); }
    /// Throws `KivpStructException` beyond the end.
    std::uint8_t get_algorithm_at(std::size_t index) const;

private:
    void code(Fields& io) override;

    Bytes ids_;
};

class KivpStructMessageDigestResponseExtensionBody final
    : public Body<"MessageDigestResponse", body_type::kMessageDigestResponse, Length::kIgnored> {
public:
    /// The size code is the digest's length in bytes, less one.
    void set_algorithm(std::uint8_t id, std::uint8_t size_code) noexcept {
        id_ = id;
        size_code_ = size_code;
    }
    std::uint8_t get_algorithm() const noexcept { return id_; }
    std::uint8_t get_digest_size_code() const noexcept { return size_code_; }
    unsigned get_digest_bytes() const noexcept { return size_code_ + 1U; }
    unsigned get_digest_bits() const noexcept { return get_digest_bytes() * 8; }

private:
    void code(Fields& io) override { io(Reserved{2}, id_, size_code_); }

    std::uint8_t id_ = 0;
    std::uint8_t size_code_ = 0;
};

}  // namespace _kiv::proto::msg::_struct::body
