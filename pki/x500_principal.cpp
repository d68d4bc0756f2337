#include "pki/x500_principal.h"

#include <algorithm>

#include <openssl/x509.h>

#include "pki/keyfile/openssl.h"
#include "runtime/core/printable.h"
#include "runtime/core/scope_exit.h"

namespace zelt::security::cert {

namespace {

using _kiv::driver::remove::interaction::printable;

constexpr int kShownAttributes[] = {NID_countryName,      NID_stateOrProvinceName,    NID_localityName,
                                    NID_organizationName, NID_organizationalUnitName, NID_commonName};

std::string value_of(const X509_NAME_ENTRY* attribute) {
    const _pki::ErrorQueueGuard guard;
    unsigned char* text = nullptr;
    const int size = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(attribute));
    const ScopeExit release([text] { OPENSSL_free(text); });
    return size > 0 ? std::string(text, text + size) : std::string();
}

}  // namespace

ZeltX500Principal::ZeltX500Principal(const X509_NAME& name)
    : name_(_pki::checked(X509_NAME_dup(&name)), X509_NAME_free) {}

bool ZeltX500Principal::equals(const ZeltX500Principal& other) const {
    return X509_NAME_cmp(name_.get(), other.name_.get()) == 0;
}

std::string ZeltX500Principal::to_text() const {
    std::string text;
    for (int i = 0; i < X509_NAME_entry_count(name_.get()); ++i) {
        const X509_NAME_ENTRY* attribute = X509_NAME_get_entry(name_.get(), i);
        const int type = OBJ_obj2nid(X509_NAME_ENTRY_get_object(attribute));
        if (std::ranges::count(kShownAttributes, type) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text.append(OBJ_nid2sn(type)).append("=").append(printable(value_of(attribute)));
    }
    return text;
}

std::string ZeltX500Principal::get_common_name() const {
    const int index = X509_NAME_get_index_by_NID(name_.get(), NID_commonName, -1);
    return index < 0 ? std::string() : value_of(X509_NAME_get_entry(name_.get(), index));
}

}  // namespace zelt::security::cert
