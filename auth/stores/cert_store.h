#pragma once

#include <memory>
#include <string>

#include "pki/cert_store.h"

namespace _kiv::security {

/// The process's intermediate CA certificates and CRLs. Loaded before any session starts, and read without a lock
/// from then on.
class KivsCertStore {
public:
    using Collection = zelt::security::cert::ZeltCollectionCertStoreParameters;

    static KivsCertStore& get_instance();
    /// Null until it is loaded.
    const zelt::security::cert::ZeltCertStore* get_cert_store() const noexcept { return store_.get(); }

    /// The directories have no effect, and a missing file adds nothing. A damaged block, or a CRL file that is there
    /// but cannot be read, throws `ZeltIOException` and installs nothing.
    static void load_system_cert_store(const std::string& ca_file, const std::string& ca_directory,
                                       const std::string& crl_file, const std::string& crl_directory);

    /// Leaves out the roots, which belong in the key store.
    static void collect_from_ca_file(const std::string& path, Collection& collection);
    static void collect_from_ca_revoke_file(const std::string& path, Collection& collection);

private:
    KivsCertStore() = default;

    std::unique_ptr<const zelt::security::cert::ZeltCertStore> store_;
};

}  // namespace _kiv::security
