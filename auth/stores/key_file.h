#pragma once

#include <memory>
#include <optional>
#include <string>

#include "auth/stores/credential_scanner.h"
#include "crypto/key/key.h"
#include "product/services/file.h"

namespace _kiv::security {

/// Hands out the keys of a file, or of a text in memory, one at a time: private keys, public keys, and the public keys
/// of certificates. It only moves forward. The file is read at first use, and holds nothing when it cannot be.
///
/// A credential that is damaged, or that the pass phrase does not open, throws `ZeltIOException` or
/// `ZeltIllegalArgumentException` and stays pending until `take_next_pem` removes it.
class KivsKeyFile final : public _rt::KivFile {
public:
    using Credential = CredentialScanner::Credential;
    using Key = zelt::security::key::ZeltKey;

    KivsKeyFile(std::string path, zelt::SecretText pass_phrase)
        : KivFile(std::move(path)), pass_phrase_(std::move(pass_phrase)) {}
    /// It has no path: `has_file` is false, and the operations of `KivFile` throw.
    explicit KivsKeyFile(zelt::SecretText text) : scanner_(std::in_place, std::move(text)) {}

    static std::unique_ptr<KivsKeyFile> create(std::string path, zelt::SecretText pass_phrase);
    static std::unique_ptr<KivsKeyFile> create(zelt::SecretText text);
    /// A scanner cannot be copied: throws `ZeltRuntimeException`.
    std::unique_ptr<KivFile> clone() const override;

    /// Makes the next credential the pending one, unless there is one; false at the end. The others do this themselves.
    bool fetch_next_pem();
    /// Tries the pending credential, which stays.
    bool verify_next_key_loadable();
    /// Null at the end, and for a CRL, which is dropped.
    std::unique_ptr<Key> create_next_key();
    /// The credential as it is, undecoded.
    std::optional<Credential> take_next_pem();
    /// Why a private key that the file holds in a form that is not read was passed over; null when none was, so far.
    const char* get_unread_key_reason() const noexcept {
        return scanner_ ? scanner_->get_unread_key_reason() : nullptr;
    }

private:
    std::unique_ptr<Key> build_key(const char* operation) const;

    zelt::SecretText pass_phrase_;
    std::optional<CredentialScanner> scanner_;
    std::optional<Credential> pending_;
};

}  // namespace _kiv::security
