/*
 * Searches a fixed collection of certificates one by one: count tells how many a selector matches,
 * and get fetches one by its position among those matches, so the valid indexes run from 0 to
 * count - 1.
 */
#include "pki/cert_store.h"

#include <algorithm>

#include "runtime/core/strings.h"

namespace zelt::security::cert {

namespace {

constexpr char kSource[] = "zelt::security::cert::ZeltCertStore";

}  // namespace

std::unique_ptr<ZeltCertStore> ZeltCertStore::get_instance(std::string_view type,
                                                           ZeltCollectionCertStoreParameters parameters) {
    if (!_rt::equals_ignore_case(type, "Collection"))
        throw ZeltNoSuchAlgorithmException(kSource, "The given type of a certificate store is unknown.");
    return std::make_unique<ZeltCertStore>(std::move(parameters));
}

std::size_t ZeltCertStore::count(const ZeltX509CertSelector& selector) const {
    const auto matches = [&](const ZeltX509Certificate& certificate) { return selector.match(certificate); };
    return static_cast<std::size_t>(std::ranges::count_if(get_certificates(), matches));
}

const ZeltX509Certificate& ZeltCertStore::get(const ZeltX509CertSelector& selector, std::size_t index) const {
    for (const ZeltX509Certificate& certificate : get_certificates()) {
        // The decrement is reached for matches only. With index 1 the first match lowers it to 0
        // and the second is returned.
        if (selector.match(certificate) && index-- == 0)
            return certificate;
    }
    throw _rt::ZeltNoSuchElementException(kSource);
}

}  // namespace zelt::security::cert
