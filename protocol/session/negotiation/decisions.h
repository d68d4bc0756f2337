#pragma once

// What a session's cipher, digest and compression are to be. The server decides from the client's HELLO, by its own
// order of preference, and says so in its first RESPONSE. Both sides keep the outcome in their properties.

#include "protocol/session/properties/session_properties.h"

namespace _kiv::proto::msg {
class KivpHelloMessage;
class KivpResponseMessage;
}  // namespace _kiv::proto::msg

namespace _kiv::proto::decisions {

enum class Ciphers { kAny, kOnlyPlain };

// The serving side's.
void decide(const msg::KivpHelloMessage& hello, Ciphers usable, KivpSessionProperties& properties);
void put_decisions(const KivpSessionProperties& properties, msg::KivpResponseMessage& response);

// The client's.
void put_offers(const KivpSessionProperties& properties, msg::KivpHelloMessage& hello);
/// False when the client must not go on. Anybody on the path may have written that RESPONSE, so a cipher is taken only
/// when it protects no less than was offered.
[[nodiscard]] bool take_decisions(const msg::KivpResponseMessage& response, KivpSessionProperties& properties);

bool is_cryptographic(const CipherSpec& cipher) noexcept;
/// Whether the cipher wants an HMAC that the digest is not fit for.
bool lacks_secure_digest(const CipherSpec& cipher, const DigestSpec& digest) noexcept;

}  // namespace _kiv::proto::decisions
