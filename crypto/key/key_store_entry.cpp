#include "crypto/key/key_store_entry.h"

namespace zelt::security::key::ks {
namespace {

using _rt::ZeltIllegalStateException;

constexpr char kEntrySource[] = "zelt::security::key::ks::ZeltKeyStoreEntry";
constexpr char kTrustedSource[] = "zelt::security::key::ks::ZeltKeyStoreTrustedCertificateFactory";

}  // namespace

void ZeltKeyStoreEntry::add_attribute(const ZeltKeyStoreEntryAttribute& attribute) {
    check_writable(kEntrySource);
    attributes_.add(attribute.clone());
}

ZeltKeyStoreEntry& ZeltKeyStoreEntry::get_attributes() noexcept {
    attributes_.rewind();
    return *this;
}

const ZeltKeyStoreEntryAttribute& ZeltKeyStoreEntry::next_attribute() {
    const auto* attribute = attributes_.has_next() ? attributes_.next().get() : nullptr;
    if (!attribute)
        _rt::throw_internal_error<_rt::ZeltStdException>(kEntrySource);
    return *attribute;
}

void ZeltKeyStoreEntry::check_writable(_rt::Origin origin) const {
    if (read_only_)
        throw ZeltIllegalStateException(origin);
}

void ZeltKeyStorePrivateKeyEntry::add_certificate(const cert::ZeltCertificate& certificate) {
    check_writable(kSource);
    chain_.push_back(certificate.clone());
}

const cert::ZeltCertificate& ZeltKeyStorePrivateKeyEntry::get_certificate_at(std::size_t index) const {
    if (index >= chain_.size())
        throw ZeltIllegalStateException(kSource);
    return *chain_[index];
}

void ZeltKeyStoreTrustedCertificateEntry::set_certificate(const cert::ZeltCertificate& certificate) {
    check_writable(kTrustedSource);
    certificate_ = certificate.clone();
}

const cert::ZeltCertificate& ZeltKeyStoreTrustedCertificateEntry::get_certificate() const {
    if (!certificate_)
        throw ZeltIllegalStateException(kTrustedSource);
    return *certificate_;
}

}  // namespace zelt::security::key::ks
