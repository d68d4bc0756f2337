#pragma once

#include <memory>

#include "crypto/key/key_pair.h"
#include "runtime/core/bytes.h"

namespace _kiv::security {

/// A key pair made for one session, and the server's signature over the DER of its public half, which the session
/// shows the client.
struct KivsSessionKeyPair {
    std::unique_ptr<zelt::security::key::ZeltKeyPair> pair;
    zelt::Bytes signature;  ///< Empty: the session signs for itself.
};

}  // namespace _kiv::security
