#pragma once

#include <memory>
#include <optional>
#include <string>

#include "auth/stores/credential_scanner.h"
#include "pki/x509_certificate.h"
#include "pki/x509_crl.h"
#include "product/services/file.h"

namespace _kiv::security {

/// Hands out the certificates and CRLs of a PEM file one at a time; other blocks are items of neither kind. The file is
/// read at first use, and has no items when it cannot be. A damaged block throws `ZeltIOException` and stays pending.
class KivsX509File final : public _rt::KivFile {
public:
    using Credential = CredentialScanner::Credential;

    explicit KivsX509File(std::string path) : KivFile(std::move(path)) {}
    static std::unique_ptr<KivsX509File> create(std::string path);
    /// A reader cannot be copied: throws `ZeltRuntimeException`.
    std::unique_ptr<KivFile> clone() const override;

    bool has_next();
    bool is_certificate();
    bool is_crl();

    // Null, with the item left pending, when it is of another kind.
    std::unique_ptr<zelt::security::cert::ZeltX509Certificate> next_certificate();
    std::unique_ptr<zelt::security::cert::ZeltX509CRL> next_crl();
    /// Takes the next item as it is, of whatever kind.
    std::optional<Credential> skip();

    // Decode the pending item without taking it; `ZeltIllegalStateException` when there is none.
    std::unique_ptr<zelt::security::cert::ZeltX509Certificate> peek_certificate() const;
    std::unique_ptr<zelt::security::cert::ZeltX509CRL> peek_crl() const;

    /// The `errno` with which reading the file last failed, or 0.
    int get_read_error() const noexcept { return read_error_; }

private:
    zelt::ByteView pending_text() const;

    std::optional<CredentialScanner> scanner_;
    std::optional<Credential> pending_;
    int read_error_ = 0;
};

}  // namespace _kiv::security
