#include "crypto/key/key_store.h"

#include <utility>

namespace zelt::security::key {
namespace {

using _rt::ZeltIllegalStateException;
using cert::ZeltCertificate;
using crypto::key::ZeltSecretKey;
using ks::ZeltKeyStoreEntry;
using PrivateKeyEntry = ks::ZeltKeyStorePrivateKeyEntry;
using PublicKeyEntry = ks::ZeltKeyStorePublicKeyEntry;
using SecretKeyEntry = ks::ZeltKeyStoreSecretKeyEntry;
using TrustedEntry = ks::ZeltKeyStoreTrustedCertificateEntry;

constexpr char kSource[] = "zelt::security::key::ZeltKeyStore";

template <class Entry, class Key>
std::unique_ptr<ZeltKeyStoreEntry> entry_holding(const ZeltKey& key) {
    auto entry = std::make_unique<Entry>();
    entry->set_key(static_cast<const Key&>(key));
    return entry;
}

const ZeltKey* key_of(const ZeltKeyStoreEntry* entry) {
    if (const auto* private_entry = dynamic_cast<const PrivateKeyEntry*>(entry))
        return &private_entry->get_key();
    if (const auto* public_entry = dynamic_cast<const PublicKeyEntry*>(entry))
        return &public_entry->get_key();
    if (const auto* secret_entry = dynamic_cast<const SecretKeyEntry*>(entry))
        return &secret_entry->get_key();
    return nullptr;
}

template <class T>
const T& required(const T* found) {
    if (!found)
        throw ZeltIllegalStateException(kSource);
    return *found;
}

}  // namespace

bool ZeltKeyStore::is_private_key(const ZeltKey& key) noexcept {
    return is_exactly<_factory::ZeltPKCS8PrivateKey, ZeltRSAPrivateKey>(key);
}

bool ZeltKeyStore::is_public_key(const ZeltKey& key) noexcept {
    return is_exactly<_factory::ZeltX509PublicKey, ZeltRSAPublicKey>(key);
}

bool ZeltKeyStore::is_secret_key(const ZeltKey& key) noexcept {
    return is_exactly<ZeltSecretKey>(key);
}

std::vector<std::string> ZeltKeyStore::list_aliases() const {
    check_readable();
    std::vector<std::string> all;
    for (const auto& [alias, entry] : entries_)
        all.push_back(alias);
    return all;
}

ZeltKeyStore& ZeltKeyStore::aliases() {
    std::vector<std::string> all = list_aliases();
    enumeration_.clear();
    for (std::string& alias : all)
        enumeration_.add(std::move(alias));
    return *this;
}

bool ZeltKeyStore::has_more_aliases() const {
    check_readable();
    return enumeration_.has_next();
}

const std::string& ZeltKeyStore::next_alias() {
    if (!has_more_aliases())
        throw _rt::ZeltNoSuchElementException(kSource);
    return enumeration_.next();
}

std::size_t ZeltKeyStore::size() const {
    check_initialized();
    return entries_.size();
}

bool ZeltKeyStore::contains_alias(std::string_view alias) const {
    check_readable();
    return entries_.contains(alias);
}

bool ZeltKeyStore::is_certificate_entry(std::string_view alias) const {
    return dynamic_cast<const TrustedEntry*>(find_entry(alias)) != nullptr;
}

bool ZeltKeyStore::has_certificate(std::string_view alias) const {
    const auto* private_entry = dynamic_cast<const PrivateKeyEntry*>(find_entry(alias));
    return private_entry ? private_entry->get_certificate_count() > 0 : is_certificate_entry(alias);
}

const ZeltCertificate& ZeltKeyStore::get_certificate(std::string_view alias) const {
    const auto* trusted_entry = dynamic_cast<const TrustedEntry*>(find_entry(alias));
    return trusted_entry ? trusted_entry->get_certificate() : get_certificate_chain_element(alias, 0);
}

std::size_t ZeltKeyStore::get_certificate_chain_length(std::string_view alias) const {
    const auto* private_entry = dynamic_cast<const PrivateKeyEntry*>(&required(find_entry(alias)));
    return private_entry ? private_entry->get_certificate_count() : 0;
}

const ZeltCertificate& ZeltKeyStore::get_certificate_chain_element(std::string_view alias, std::size_t index) const {
    return required(dynamic_cast<const PrivateKeyEntry*>(find_entry(alias))).get_certificate_at(index);
}

bool ZeltKeyStore::has_key(std::string_view alias) const {
    return key_of(find_entry(alias)) != nullptr;
}

const ZeltKey& ZeltKeyStore::get_key(std::string_view alias) const {
    return required(key_of(find_entry(alias)));
}

void ZeltKeyStore::set_certificate_entry(std::string_view alias, const ZeltCertificate& certificate) {
    check_initialized();
    auto entry = std::make_unique<TrustedEntry>();
    entry->set_certificate(certificate);
    entries_.emplace(alias, std::move(entry));
}

void ZeltKeyStore::begin_key_entry(std::string_view alias, const ZeltKey& key) {
    check_initialized();
    if (is_secret_key(key))
        pending_entry_ = entry_holding<SecretKeyEntry, ZeltSecretKey>(key);
    else if (is_private_key(key))
        pending_entry_ = entry_holding<PrivateKeyEntry, ZeltPrivateKey>(key);
    else if (is_public_key(key))
        pending_entry_ = entry_holding<PublicKeyEntry, ZeltPublicKey>(key);
    else
        throw ZeltKeyStoreException(kSource);
    pending_alias_ = alias;
}

void ZeltKeyStore::add_certificate_to_key_entry(const ZeltCertificate& certificate) {
    check_initialized();
    auto* private_entry = dynamic_cast<PrivateKeyEntry*>(pending_entry_.get());
    if (!private_entry || pending_alias_.empty())
        throw ZeltKeyStoreException(kSource);
    private_entry->add_certificate(certificate);
}

void ZeltKeyStore::commit_key_entry() {
    check_initialized();
    entries_.emplace(std::exchange(pending_alias_, {}), std::exchange(pending_entry_, nullptr));
}

void ZeltKeyStore::cancel_key_entry() {
    check_initialized();
    pending_alias_.clear();
    pending_entry_.reset();
}

void ZeltKeyStore::delete_entry(std::string_view alias) {
    check_readable();
    entries_.erase(std::string(alias));
}

void ZeltKeyStore::clear_entries() noexcept {
    entries_.clear();
    enumeration_.clear();
}

void ZeltKeyStore::reset() noexcept {
    clear_entries();
    pending_entry_.reset();
    initialized_ = false;
}

void ZeltKeyStore::check_initialized() const {
    if (!initialized_)
        throw ZeltKeyStoreException(kSource, "The key store is not initialized yet.");
}

void ZeltKeyStore::check_not_modifying() const {
    if (pending_entry_ || !pending_alias_.empty())
        throw ZeltKeyStoreException(kSource, "The key store is modifying at an key entry.");
}

void ZeltKeyStore::check_readable() const {
    check_initialized();
    check_not_modifying();
}

const ZeltKeyStoreEntry* ZeltKeyStore::find_entry(std::string_view alias) const {
    check_readable();
    const auto found = entries_.find(alias);
    if (found == entries_.end())
        return nullptr;
    // What a commit with nothing pending leaves under the empty alias.
    if (!found->second)
        throw ZeltKeyStoreException(kSource, "Unexpected null key store entry.");
    return found->second.get();
}

}  // namespace zelt::security::key
