/*
 * Passes the client's answer to the program's handler and, once that accepts, clones the verifying
 * key.
 */
#include "auth/handlers/server_auth_handler.h"

#include "crypto/key/key.h"

namespace _kiv::proto::security {

void KivpServerSessionClientAuthHandler::validate_response(zelt::ByteView answer,
                                                           const auth::token::KivsaTokenDecryptionKeyResolver& keys) {
    handler_.validate_response(answer, keys);
    // A refusal throws in the call above, so a refused login never reaches the clone.
    if (const auto* key = handler_.get_verified_key())
        verified_key_ = key->clone();
}

}  // namespace _kiv::proto::security
