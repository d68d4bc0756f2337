#pragma once

// The readers behind `ZeltDERConverter`, one a format.

#include <optional>
#include <string_view>

#include "pki/keyfile/der_converter.h"
#include "pki/keyfile/openssl.h"
#include "pki/keyfile/text_credential.h"

namespace zelt::security::_pki {

inline constexpr char kConverterSource[] = "zelt::security::_pki::ZeltDERConverter";

[[noreturn]] inline void refuse(const char* reason) {
    throw _rt::ZeltIllegalArgumentException(kConverterSource, reason);
}

inline constexpr char kDamaged[] = "The encoded data is damaged.";
inline constexpr char kNotRsa[] = "The key is not an RSA key, and only RSA keys are used.";
inline constexpr char kUnknownEncryption[] = "The key is encrypted in a way that is not supported.";
inline constexpr char kNoPassPhrase[] = "The key is encrypted and no pass phrase is given.";

[[noreturn]] inline void refuse_without_pass_phrase() {
    throw ZeltPassPhraseRequiredException(kConverterSource, kNoPassPhrase);
}
inline constexpr char kWrongPassPhrase[] = "The pass phrase is wrong or the key is damaged.";

/// The SubjectPublicKeyInfo of the key, written without libcrypto.
Bytes read_openssh_public_key(std::string_view text);
Bytes read_ssh2_public_key(std::string_view text);
/// `container` is what the PEM block holds.
Key read_openssh_private_key(ByteView container, std::string_view pass_phrase);
/// The PKCS #8 form of a container's key, read without libcrypto; nothing when it is encrypted, or its numbers do not
/// belong together.
std::optional<SecretBytes> read_clear_openssh_private_key(ByteView container);
Key read_putty_key(const ZeltPKITextEncodedCredential& file, std::string_view pass_phrase);

}  // namespace zelt::security::_pki
