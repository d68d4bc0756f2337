#pragma once

// Basic (RFC 7617) and Digest (RFC 7616) authentication.

#include <span>
#include <string_view>

#include "engines/ws/options.h"
#include "engines/ws/proxy/reply.h"

namespace _kiv::ws {

/// The first Digest challenge that can be answered, else Basic, which gives the password away; else null.
const Challenge* choose_challenge(std::span<const Challenge> challenges);

/// What a Digest answer is bound to.
struct DigestRequest {
    std::string_view method;
    std::string_view target;
    std::string_view client_nonce;
};

/// The value of "Proxy-Authorization" for a challenge that `choose_challenge` has picked.
zelt::SecretText authorization_for(const Challenge& challenge, const WsCredentials& credentials,
                                   const DigestRequest& request);

}  // namespace _kiv::ws
