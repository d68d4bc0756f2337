#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pki/keyfile/text_credential.h"
#include "runtime/core/secret.h"

namespace _kiv::security {

/// Appends all that the descriptor has to give; false, with `errno`, after a read error.
bool read_to_end(int descriptor, zelt::SecretText& text);

/// Walks the credentials of a text, past whatever stands between them. The text wipes itself.
class CredentialScanner {
public:
    using Credential = zelt::security::ZeltPKITextEncodedCredential;

    explicit CredentialScanner(zelt::SecretText text) : text_(std::move(text)) {}
    /// Nothing, with `errno`, when the file cannot be read to its end.
    static std::optional<CredentialScanner> from_file(const std::string& path);

    /// The last credential is incomplete when the text ends inside it.
    std::optional<Credential> next();
    /// Why the first private key that was passed over so far is not read (`why_key_is_unread`); null when none was.
    const char* get_unread_key_reason() const noexcept { return unread_key_reason_; }

private:
    bool at_end() const noexcept { return position_ >= text_.size(); }
    std::string_view next_line();

    zelt::SecretText text_;
    std::size_t position_ = 0;
    const char* unread_key_reason_ = nullptr;
};

}  // namespace _kiv::security
