#pragma once

#include <string_view>

#include "pki/keyfile/text_credential.h"
#include "runtime/core/exception.h"
#include "runtime/core/secret.h"

namespace zelt::security::_pki {

/// The key is encrypted and no pass phrase was given: the one refusal that asking the user can mend.
using ZeltPassPhraseRequiredException =
    _rt::ExceptionType<"zelt::security::_pki::ZeltPassPhraseRequiredException", _rt::ZeltIllegalArgumentException>;

/// Turns RSA keys from any of their text forms into DER, and DER into PEM. One key gives the same DER whatever its
/// form. It keeps no state and never prompts.
///
/// A damaged key and a wrong or missing pass phrase throw `ZeltIllegalArgumentException`, the missing one as
/// `ZeltPassPhraseRequiredException`; a kind that the operation does not serve throws `ZeltStdException`.
class ZeltDERConverter {
public:
    /// A public key as SubjectPublicKeyInfo.
    static Bytes text_to_der(ZeltTextKind kind, std::string_view text);

    /// A private key as unencrypted PKCS #8. The pass phrase is ignored when the text is not encrypted.
    static SecretBytes text_to_der(ZeltTextKind kind, std::string_view text, std::string_view pass_phrase);

    /// PEM of one of the four PKCS #8, SubjectPublicKeyInfo and PKCS #1 kinds. `der` is PKCS #8 for the private
    /// kinds and SubjectPublicKeyInfo for the public ones.
    static SecretText der_to_text(ZeltTextKind kind, ByteView der);
};

}  // namespace zelt::security::_pki
