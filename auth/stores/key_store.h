#pragma once

#include <memory>
#include <string>

#include "crypto/key/key_store.h"

namespace _kiv::security {

/// The process's trust anchor and, on the serving side, the server's own keys. Loaded before any session starts, and
/// read without a lock from then on. A loader that throws installs nothing; a missing file is no error.
class KivsKeyStore {
public:
    using Store = zelt::security::key::ZeltKeyStore;

    /// The server's private key, with its certificate chain when it has one.
    static constexpr char kServerAlias[] = "kiv.server";
    /// The server's public key, when it has no certificate.
    static constexpr char kServerPublicAlias[] = "kiv.server.pub";

    static KivsKeyStore& get_instance();
    /// Null until it is loaded.
    const Store* get_key_store() const noexcept { return store_.get(); }

    /// The directory has no effect.
    static void load_system_key_store(const std::string& ca_file, const std::string& ca_directory = {});
    /// A public key in `key_path` + ".pub" wins over the certificate. The private key must not be encrypted.
    static void load_server_key_store(const std::string& key_path, const std::string& certificate_path,
                                      const std::string& chain_path, const std::string& ca_file);

    /// A private key, and a certificate or public key to show for it.
    static bool is_server_key_available();

    static void collect_server_keys(const std::string& key_path, const std::string& certificate_path,
                                    const std::string& chain_path, Store& store);
    static bool collect_server_pubkey(const std::string& key_path, Store& store);
    /// Leaves the entry pending, for the two below to add to.
    static bool collect_server_privkey(const std::string& key_path, Store& store);
    /// Cancels the pending entry when the file does not begin with a certificate.
    static bool collect_server_cert(const std::string& certificate_path, Store& store);
    static void collect_server_cert_chain(const std::string& chain_path, Store& store);
    /// Only the first self-signed CA certificate of the file is trusted.
    static void collect_from_ca_file(const std::string& ca_file, Store& store);

private:
    KivsKeyStore() = default;

    std::unique_ptr<const Store> store_;
};

}  // namespace _kiv::security
