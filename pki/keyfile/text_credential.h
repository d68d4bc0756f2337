#pragma once

#include <optional>
#include <string_view>

#include "runtime/core/secret.h"

namespace zelt::security {

/// The forms in which keys, certificates and revocation lists are kept as text.
enum class ZeltTextKind {
    kCertificate = 1,
    kCrl = 2,
    kPrivateKey = 3,     ///< PKCS #8, never encrypted.
    kPublicKey = 4,      ///< SubjectPublicKeyInfo.
    kRsaPrivateKey = 5,  ///< PKCS #1.
    kRsaPublicKey = 6,   ///< PKCS #1.
    kTrustedCertificate = 7,
    kOpenSshPrivateKey = 8,
    kOpenSshPublicKey = 9,  ///< One "ssh-rsa" line.
    kPutty2 = 10,
    kSsh2PublicKey = 11,  ///< RFC 4716.
    kPutty3 = 12,
};

enum class ZeltCredentialClass { kPrivateKey, kPublicKey, kCertificate, kCrl };

/// The line that opens a text of this kind, or the word that opens that line. It also names the kind.
const char* first_line_of(ZeltTextKind kind);
/// The line that closes a text of this kind, or the word that opens that line.
const char* last_line_of(ZeltTextKind kind);
ZeltCredentialClass class_of(ZeltTextKind kind);

/// Why the private key that a text opening with this line holds is not read, in a sentence, for the forms that are
/// known and refused; null for any other line.
const char* why_key_is_unread(std::string_view first_line);

/// The lines of one key, certificate or revocation list, collected but not decoded.
class ZeltPKITextEncodedCredential {
public:
    /// Nothing when the line opens no known kind. An "ssh-rsa" line is complete at once.
    static std::optional<ZeltPKITextEncodedCredential> from_first_line(std::string_view line);

    /// The credential at the start of `text`. Throws `ZeltIllegalArgumentException` when its first line is unknown,
    /// when it is not of an `expected_type` that is given, or when the text ends early.
    static ZeltPKITextEncodedCredential from_text(std::string_view text, std::string_view expected_type = {});

    /// Appends a line, given without its line break, and tells whether the credential is now complete.
    bool load_line(std::string_view line);
    bool is_complete() const noexcept { return complete_; }

    /// Every line so far, each followed by "\n".
    std::string_view get_text() const noexcept { return text_.view(); }

    ZeltTextKind get_kind() const noexcept { return kind_; }
    ZeltCredentialClass get_class() const { return class_of(kind_); }
    const char* get_type() const { return first_line_of(kind_); }
    bool is_type(std::string_view type) const;

private:
    explicit ZeltPKITextEncodedCredential(ZeltTextKind kind) : kind_(kind) {}

    ZeltTextKind kind_;
    SecretText text_;
    bool complete_ = false;
};

}  // namespace zelt::security
