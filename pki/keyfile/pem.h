#pragma once

#include <optional>
#include <string_view>

#include "pki/keyfile/text_credential.h"

namespace zelt::security::_pki {

/// The bytes in a PEM block, decrypted when RFC 1421 headers say so. Throws `ZeltIllegalArgumentException`.
SecretBytes read_pem(const ZeltPKITextEncodedCredential& block, std::string_view pass_phrase = {});

/// The bytes in a PEM block of base64 lines alone, decoded without libcrypto; nothing for a block with headers or
/// anything else that `read_pem` must judge.
std::optional<SecretBytes> read_plain_pem(const ZeltPKITextEncodedCredential& block);

}  // namespace zelt::security::_pki
