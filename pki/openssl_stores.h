#pragma once

// Our certificates in the containers that OpenSSL verifies against, for the source files of the PKI only.

#include <span>

#include <openssl/x509.h>

#include "pki/keyfile/openssl.h"
#include "pki/x509_certificate.h"

namespace zelt::security::_pki {

/// Borrows its certificates.
class CertificateStack {
public:
    void add(std::span<const cert::ZeltX509Certificate> certificates) {
        for (const cert::ZeltX509Certificate& certificate : certificates)
            checked(sk_X509_push(stack_.get(), certificate.native_handle()));
    }
    STACK_OF(X509) * get() const noexcept { return stack_.get(); }

private:
    static void release(STACK_OF(X509) * stack) noexcept { sk_X509_free(stack); }

    Owned<STACK_OF(X509), release> stack_{checked(sk_X509_new_null())};
};

/// Trusts these and no others, the system's least of all. An anchor need not be self-signed.
inline Owned<X509_STORE, X509_STORE_free> trust_store_of(std::span<const cert::ZeltX509Certificate> anchors) {
    Owned<X509_STORE, X509_STORE_free> store(checked(X509_STORE_new()));
    checked(X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN));
    for (const cert::ZeltX509Certificate& anchor : anchors)
        checked(X509_STORE_add_cert(store.get(), anchor.native_handle()));
    return store;
}

}  // namespace zelt::security::_pki
