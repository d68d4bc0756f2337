#include "protocol/messages/session/negotiation_members.h"

namespace _kiv::proto::msg {
namespace {

constexpr std::uint16_t kAuthenticationRequired = 0x0001;

template <class Body>
Body challenge_body(ChallengeKind kind, ByteView first, ByteView second) {
    Body body;
    body.add_flags(static_cast<std::uint8_t>(kind));
    body.set_first(first);
    body.set_second(second);
    return body;
}

ChallengeKind kind_in(const FlagByte& body) noexcept {
    return body.has_flags(static_cast<std::uint8_t>(ChallengeKind::kOne)) ? ChallengeKind::kOne : ChallengeKind::kTwo;
}

}  // namespace

void ChallengeMember::set_challenge(ChallengeFlags flags, ByteView first, ByteView second) {
    challenge_ = challenge_body<body::KivpStructChallengeExtensionBody>(flags.kind, first, second);
    if (flags.authentication_required)
        challenge_->add_challenge_flags(kAuthenticationRequired);
}

std::optional<ChallengeFlags> ChallengeMember::get_challenge_flags() const noexcept {
    if (!challenge_)
        return std::nullopt;
    return ChallengeFlags{kind_in(*challenge_), challenge_->has_challenge_flags(kAuthenticationRequired)};
}

void ChallengeResponseMember::set_challenge_response(ChallengeKind kind, ByteView first, ByteView second) {
    challenge_response_ = challenge_body<body::KivpStructChallengeResponseExtensionBody>(kind, first, second);
}

bool ChallengeResponseMember::answers_kind_one() const noexcept {
    return challenge_response_ && kind_in(*challenge_response_) == ChallengeKind::kOne;
}

void KeyExchangePair::fill(std::optional<Response>& place, const KeyExchangeValues& values) {
    Response& response = ensure_member(place);
    response.set_key(values.key_algorithm, values.key_bits, values.key);
    response.set_hash(values.hash_algorithm, values.hash);
}

KeyExchangePair::Response& KeyExchangePair::add_received(zelt::_rt::Origin origin) {
    if (first && second)
        throw KivpMessageException(origin, "Unexpected key exchange response.");
    return first ? second.emplace() : first.emplace();
}

}  // namespace _kiv::proto::msg
