#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "crypto/certificate.h"
#include "crypto/key/key.h"
#include "runtime/core/cursor_list.h"
#include "runtime/core/exception.h"

namespace zelt::security::key::ks {

class ZeltKeyStoreEntryAttribute {
public:
    virtual ~ZeltKeyStoreEntryAttribute() = default;
    virtual std::unique_ptr<ZeltKeyStoreEntryAttribute> clone() const = 0;
};

/// What a key store keeps under one alias. An entry clones what it is given and keeps what it hands out. Changing a
/// read-only entry, or asking for something that it does not hold, throws `ZeltIllegalStateException`.
class ZeltKeyStoreEntry {
public:
    virtual ~ZeltKeyStoreEntry() = default;

    void make_read_only() noexcept { read_only_ = true; }
    bool is_read_only() const noexcept { return read_only_; }

    void add_attribute(const ZeltKeyStoreEntryAttribute& attribute);
    /// Starts an enumeration of the attributes.
    ZeltKeyStoreEntry& get_attributes() noexcept;
    bool has_more_attributes() const noexcept { return attributes_.has_next(); }
    const ZeltKeyStoreEntryAttribute& next_attribute();
    void clear_attributes() noexcept { attributes_.clear(); }

protected:
    void check_writable(_rt::Origin origin) const;

private:
    bool read_only_ = false;
    CursorList<std::unique_ptr<ZeltKeyStoreEntryAttribute>> attributes_;
};

/// An entry that holds one key.
template <class Key, _rt::TypeText Source>
class KeyEntry : public ZeltKeyStoreEntry {
public:
    void set_key(const Key& key) {
        check_writable(kSource);
        key_ = key.clone();
    }
    const Key& get_key() const {
        if (!key_)
            throw _rt::ZeltIllegalStateException(kSource);
        return *key_;
    }
    void clear_key() noexcept { key_.reset(); }

protected:
    static constexpr const char* kSource = Source.text;

private:
    std::unique_ptr<Key> key_;
};

using ZeltKeyStoreSecretKeyEntry =
    KeyEntry<crypto::key::ZeltSecretKey, "zelt::security::key::ks::ZeltKeyStoreSecretKeyEntry">;
using ZeltKeyStorePublicKeyEntry = KeyEntry<ZeltPublicKey, "zelt::security::key::ks::ZeltKeyStorePublicKeyEntry">;

/// A private key with its certificate chain, in the order of adding.
class ZeltKeyStorePrivateKeyEntry
    : public KeyEntry<ZeltPrivateKey, "zelt::security::key::ks::ZeltKeyStorePrivateKeyEntry"> {
public:
    void add_certificate(const cert::ZeltCertificate& certificate);
    const cert::ZeltCertificate& get_certificate() const { return get_certificate_at(0); }
    std::size_t get_certificate_count() const noexcept { return chain_.size(); }
    const cert::ZeltCertificate& get_certificate_at(std::size_t index) const;
    void clear_certificates() noexcept { chain_.clear(); }

private:
    std::vector<std::unique_ptr<cert::ZeltCertificate>> chain_;
};

class ZeltKeyStoreTrustedCertificateEntry : public ZeltKeyStoreEntry {
public:
    void set_certificate(const cert::ZeltCertificate& certificate);
    const cert::ZeltCertificate& get_certificate() const;
    void clear_certificate() noexcept { certificate_.reset(); }

private:
    std::unique_ptr<cert::ZeltCertificate> certificate_;
};

}  // namespace zelt::security::key::ks
