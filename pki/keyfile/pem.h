#pragma once

#include <string_view>

#include "pki/keyfile/text_credential.h"

namespace zelt::security::_pki {

/// The bytes in a PEM block, decrypted when RFC 1421 headers say so. Throws `ZeltIllegalArgumentException`.
SecretBytes read_pem(const ZeltPKITextEncodedCredential& block, std::string_view pass_phrase = {});

}  // namespace zelt::security::_pki
