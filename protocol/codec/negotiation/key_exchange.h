#pragma once

// Key material and challenges. What the bytes mean is the business of the authentication layer.

#include "protocol/codec/body.h"
#include "runtime/core/secret.h"

namespace _kiv::proto::msg::_struct::body {

/// Asks the peer for key material.
class KivpStructKeyExchangeExtensionBody final
    : public Body<"KeyExchange", body_type::kKeyExchange, Length::kIgnored, Trace::kPadAlways> {
    void code(Fields& io) override { io(Reserved{4}); }
};

/// Key material and a hash over it.
class KivpStructKeyExchangeResponseExtensionBody final
    : public Body<"KeyExchangeResponse", body_type::kKeyExchangeResponse, Length::kPadded, Trace::kElided> {
public:
    void set_key(std::uint8_t algorithm, std::uint16_t bits, ByteView key);
    std::uint8_t get_key_algorithm() const noexcept { return key_algorithm_; }
    std::uint16_t get_key_bits() const noexcept { return key_bits_; }
    KIV_STRING(get_key, get_key_length, key_);

    void set_hash(std::uint8_t algorithm, ByteView hash);
    std::uint8_t get_hash_algorithm() const noexcept { return hash_algorithm_; }
    KIV_STRING(get_hash, get_hash_length, hash_);

private:
    void code(Fields& io) override;
    std::string trace_fields(Direction) const override {
        return hex_fields(key_algorithm_, hash_algorithm_, key_, hash_);
    }

    std::uint8_t key_algorithm_ = 0;
    std::uint8_t hash_algorithm_ = 0;
    std::uint16_t key_bits_ = 0;
    zelt::SecretBytes key_;
    Bytes hash_;
};

/// The layout of a challenge and of its answer. The first string is the token, the second the user's name.
template <zelt::_rt::TypeText Name, std::uint8_t Type>
class ChallengeBody : public Body<Name, Type, Length::kOpen, Trace::kElided>, public FlagByte {
public:
    KIV_BITS(std::uint16_t, has_challenge_flags, add_challenge_flags, remove_challenge_flags, challenge_flags_);
    std::uint16_t get_challenge_flags() const noexcept { return challenge_flags_; }

    KIV_STRING(get_first, get_first_length, first_);
    KIV_STRING(get_second, get_second_length, second_);
    void set_first(ByteView bytes) { this->store(first_, bytes); }
    void set_second(ByteView bytes) { this->store(second_, bytes); }

private:
    void code(Fields& io) final {
        io(flags_, Reserved{1}, challenge_flags_);
        const std::size_t first_length = io.length_of(first_);
        const std::size_t second_length = io.length_of(second_);
        io.bytes(first_, first_length);
        io.bytes(second_, second_length);
    }
    std::string trace_fields(Direction) const final { return hex_fields(flags_, challenge_flags_, first_, second_); }

    std::uint16_t challenge_flags_ = 0;
    zelt::SecretBytes first_;
    Bytes second_;
};

class KivpStructChallengeExtensionBody final : public ChallengeBody<"Challenge", body_type::kChallenge> {};
class KivpStructChallengeResponseExtensionBody final
    : public ChallengeBody<"ChallengeResponse", body_type::kChallengeResponse> {};

}  // namespace _kiv::proto::msg::_struct::body
