#pragma once

// Bodies that two of the negotiation's messages hold, each as a mix-in with its accessors.

#include <optional>

#include "protocol/codec/negotiation/key_exchange.h"
#include "protocol/messages/accessors.h"

namespace _kiv::proto::msg {

/// The flags byte of a challenge or of its answer. The session gives the two kinds their meaning.
enum class ChallengeKind : std::uint8_t { kOne = 0x01, kTwo = 0x02 };

struct ChallengeFlags {
    ChallengeKind kind = ChallengeKind::kOne;
    bool authentication_required = false;
};

class ChallengeMember {
public:
    bool has_challenge() const noexcept { return challenge_.has_value(); }
    /// Replaces an earlier challenge.
    void set_challenge(ChallengeFlags flags, ByteView first = {}, ByteView second = {});
    std::optional<ChallengeFlags> get_challenge_flags() const noexcept;
    KIV_GET(get_challenge_first, challenge_, get_first);
    KIV_GET(get_challenge_first_length, challenge_, get_first_length);
    KIV_GET(get_challenge_second, challenge_, get_second);
    KIV_GET(get_challenge_second_length, challenge_, get_second_length);

protected:
    std::optional<body::KivpStructChallengeExtensionBody> challenge_;
};

/// The first string is the authentication token, the second the user's name.
class ChallengeResponseMember {
public:
    bool has_challenge_response() const noexcept { return challenge_response_.has_value(); }
    /// Replaces an earlier answer.
    void set_challenge_response(ChallengeKind kind, ByteView first = {}, ByteView second = {});
    KIV_GET(get_challenge_response_first, challenge_response_, get_first);
    KIV_GET(get_challenge_response_first_length, challenge_response_, get_first_length);
    KIV_GET(get_challenge_response_second, challenge_response_, get_second);
    KIV_GET(get_challenge_response_second_length, challenge_response_, get_second_length);

protected:
    bool answers_kind_one() const noexcept;

    std::optional<body::KivpStructChallengeResponseExtensionBody> challenge_response_;
};

/// The marker that asks the peer for key material.
class KeyExchangeMember {
public:
    KIV_MEMBER(has_key_exchange, remove_key_exchange, key_exchange_);
    void add_key_exchange() { ensure_member(key_exchange_); }

protected:
    std::optional<body::KivpStructKeyExchangeExtensionBody> key_exchange_;
};

/// What one key exchange response holds. The setters copy the bytes.
struct KeyExchangeValues {
    std::uint8_t key_algorithm = 0;
    std::uint16_t key_bits = 0;
    ByteView key;
    std::uint8_t hash_algorithm = 0;
    ByteView hash;
};

/// The two places for a key exchange response, as one holder of a chain. Nothing on the wire tells them apart, so a
/// lone second one arrives as the first.
struct KeyExchangePair {
    using Response = body::KivpStructKeyExchangeResponseExtensionBody;
    static constexpr std::uint8_t kType = Response::kType;

    static void fill(std::optional<Response>& place, const KeyExchangeValues& values);

    template <class Action>
    void for_each(Action action) {
        if (first)
            action(*first);
        if (second)
            action(*second);
    }

    /// Throws `KivpMessageException` for a third.
    Response& add_received(zelt::_rt::Origin origin);

    std::optional<Response> first;
    std::optional<Response> second;
};

}  // namespace _kiv::proto::msg
