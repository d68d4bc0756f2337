#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/exceptions.h"
#include "crypto/key/key_store_entry.h"

namespace zelt::security::key {

/// Keys and certificates under aliases, in memory. It clones what it is given; what it hands out lives as long as the
/// entry. Once it is filled, any number of threads may use its const operations.
///
/// While a key entry is being built, everything that reads or deletes entries throws `ZeltKeyStoreException`. A getter
/// throws `ZeltIllegalStateException` when the alias is absent or its entry holds no such thing.
class ZeltKeyStore {
public:
    static std::unique_ptr<ZeltKeyStore> get_instance() { return std::make_unique<ZeltKeyStore>(); }

    // These go by the exact class.
    static bool is_private_key(const ZeltKey& key) noexcept;
    static bool is_public_key(const ZeltKey& key) noexcept;
    static bool is_secret_key(const ZeltKey& key) noexcept;

    std::vector<std::string> list_aliases() const;
    /// Starts an enumeration. Its cursor is in the store, so threads that share a store use `list_aliases`.
    ZeltKeyStore& aliases();
    bool has_more_aliases() const;
    const std::string& next_alias();

    std::size_t size() const;
    bool contains_alias(std::string_view alias) const;
    bool is_certificate_entry(std::string_view alias) const;
    bool is_key_entry(std::string_view alias) const { return has_key(alias); }

    bool has_certificate(std::string_view alias) const;
    /// A trusted certificate, or the first of a private key's chain.
    const cert::ZeltCertificate& get_certificate(std::string_view alias) const;
    std::size_t get_certificate_chain_length(std::string_view alias) const;
    const cert::ZeltCertificate& get_certificate_chain_element(std::string_view alias, std::size_t index) const;

    bool has_key(std::string_view alias) const;
    const ZeltKey& get_key(std::string_view alias) const;

    // Storing under an alias that is taken keeps the old entry.
    void set_certificate_entry(std::string_view alias, const cert::ZeltCertificate& certificate);
    void begin_key_entry(std::string_view alias, const ZeltKey& key);
    void add_certificate_to_key_entry(const cert::ZeltCertificate& certificate);
    void commit_key_entry();
    void cancel_key_entry();

    void delete_entry(std::string_view alias);
    void clear_entries() noexcept;
    /// Empties the store and puts it out of use for good.
    void reset() noexcept;

    void check_initialized() const;
    void check_not_modifying() const;

private:
    void check_readable() const;
    const ks::ZeltKeyStoreEntry* find_entry(std::string_view alias) const;

    bool initialized_ = true;
    std::map<std::string, std::unique_ptr<ks::ZeltKeyStoreEntry>, std::less<>> entries_;
    CursorList<std::string> enumeration_;
    std::string pending_alias_;
    std::unique_ptr<ks::ZeltKeyStoreEntry> pending_entry_;
};

}  // namespace zelt::security::key
