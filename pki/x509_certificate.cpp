#include "pki/x509_certificate.h"

#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <limits>

#include <openssl/x509v3.h>

#include "pki/keyfile/openssl.h"

namespace zelt::security::cert {

namespace {

constexpr char kSource[] = "zelt::security::cert::ZeltX509Certificate";

using GeneralNames = _pki::Owned<GENERAL_NAMES, GENERAL_NAMES_free>;
using Certificate = _pki::Owned<X509, X509_free>;
using Name = _pki::Owned<X509_NAME, X509_NAME_free>;

/// OpenSSL's matching, less wildcards inside a label, such as "f*.example.com".
constexpr unsigned kHostFlags = X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS;

/// The address that the resolver makes of a name without asking anyone, which is the address connected to; empty for
/// any other name.
Bytes numeric_address(std::string_view host) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0)
        return {};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, freeaddrinfo);
    const auto bytes = [](const auto& address) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(&address);
        return Bytes(first, first + sizeof address);
    };
    if (found->ai_family == AF_INET)
        return bytes(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
    if (found->ai_family == AF_INET6)
        return bytes(reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr);
    return {};
}

bool names_hosts(const X509& certificate) {
    const GeneralNames names(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(&certificate, NID_subject_alt_name, nullptr, nullptr)));
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
        if (const int type = sk_GENERAL_NAME_value(names.get(), i)->type; type == GEN_DNS || type == GEN_IPADD)
            return true;
    }
    return false;
}

bool first_common_name_matches(const X509& certificate, std::string_view host) {
    const X509_NAME* const subject = X509_get_subject_name(&certificate);
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index < 0)
        return false;
    // OpenSSL matches a name only against a certificate, and there it would try every common name.
    const Certificate first_alone(_pki::checked(X509_new()));
    const Name name(_pki::checked(X509_NAME_new()));
    _pki::checked(X509_NAME_add_entry(name.get(), X509_NAME_get_entry(subject, index), -1, 0));
    _pki::checked(X509_set_subject_name(first_alone.get(), name.get()));
    return X509_check_host(first_alone.get(), host.data(), host.size(), kHostFlags, nullptr) == 1;
}

std::optional<key::_factory::ZeltX509PublicKey> public_key_of(const X509& certificate) {
    const _pki::ErrorQueueGuard guard;
    const EVP_PKEY* key = X509_get0_pubkey(&certificate);
    const char* algorithm = key ? EVP_PKEY_get0_type_name(key) : nullptr;
    if (!algorithm)
        return std::nullopt;
    return key::_factory::ZeltX509PublicKey(_pki::to_der(i2d_X509_PUBKEY, X509_get_X509_PUBKEY(&certificate)),
                                            algorithm);
}

}  // namespace

ZeltX509Certificate::ZeltX509Certificate(std::shared_ptr<X509> certificate)
    : certificate_(std::move(certificate)),
      encoded_(_pki::to_der(i2d_X509, certificate_.get())),
      subject_(*X509_get_subject_name(certificate_.get())),
      issuer_(*X509_get_issuer_name(certificate_.get())),
      public_key_(public_key_of(*certificate_)) {}

const ZeltX509Certificate* ZeltX509Certificate::cast(const ZeltCertificate& certificate) noexcept {
    return dynamic_cast<const ZeltX509Certificate*>(&certificate);
}

const ZeltX509Certificate& ZeltX509Certificate::from(const ZeltCertificate& certificate) {
    const ZeltX509Certificate* x509 = cast(certificate);
    if (!x509)
        throw ZeltCertificateException(kSource, "The certificate is not an X.509 certificate.");
    return *x509;
}

std::unique_ptr<ZeltCertificate> ZeltX509Certificate::clone() const {
    return _rt::translate_bad_alloc(kSource, [this] { return std::make_unique<ZeltX509Certificate>(*this); });
}

const std::string& ZeltX509Certificate::get_type() const {
    static const std::string type = kX509Type;
    return type;
}

const key::ZeltPublicKey& ZeltX509Certificate::get_public_key() const {
    if (!public_key_)
        throw _rt::ZeltIllegalStateException(kSource, "The certificate holds no public key that can be read.");
    return *public_key_;
}

std::size_t ZeltX509Certificate::get_encoded(MutableByteView buffer) const {
    if (buffer.size() < encoded_.size())
        throw _rt::ZeltInsufficientBufferException(kSource, encoded_.size(),
                                                   "The given length is less than the length encoded.");
    std::ranges::copy(encoded_, buffer.begin());
    return encoded_.size();
}

int ZeltX509Certificate::get_basic_constraints() const {
    constexpr long kUnlimited = std::numeric_limits<int>::max();
    const _pki::ErrorQueueGuard guard;
    if (!(X509_get_extension_flags(native_handle()) & EXFLAG_CA))
        return kNotCa;
    const long limit = X509_get_pathlen(native_handle());
    return static_cast<int>(limit < 0 ? kUnlimited : std::min(limit, kUnlimited));
}

bool ZeltX509Certificate::matches_host(std::string_view host) const {
    const _pki::ErrorQueueGuard guard;
    // OpenSSL would take a leading dot for any name under the domain.
    if (host.empty() || host.starts_with('.'))
        return false;
    if (const Bytes address = numeric_address(host); !address.empty())
        return X509_check_ip(native_handle(), address.data(), address.size(), 0) == 1;
    if (names_hosts(*native_handle()))
        return X509_check_host(native_handle(), host.data(), host.size(),
                               kHostFlags | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT, nullptr) == 1;
    return first_common_name_matches(*native_handle(), host);
}

void ZeltX509Certificate::check_validity() const {
    // A date that cannot be read compares as 0, and fails either test.
    if (X509_cmp_current_time(X509_get0_notBefore(native_handle())) >= 0)
        throw ZeltCertificateNotYetValidException(kSource, "The certificate is not valid yet.");
    if (X509_cmp_current_time(X509_get0_notAfter(native_handle())) <= 0)
        throw ZeltCertificateExpiredException(kSource, "The certificate has expired.");
}

void ZeltX509Certificate::verify(const key::ZeltPublicKey& issuer_key) const {
    const _pki::ErrorQueueGuard guard;
    const auto key = _pki::from_der<_pki::Key>(d2i_PUBKEY, issuer_key.get_encoded());
    if (!key)
        throw ZeltInvalidKeyException(kSource, "The given public key is invalid (loading it had a failure).");
    const int result = X509_verify(native_handle(), key.get());
    if (result < 0)
        throw ZeltSignatureException(kSource,
                                     "Checking the signature in the certificate was failed by the given public key.");
    if (result == 0)
        throw ZeltCertificateException(kSource, "The signature in the certificate is invalid.");
}

}  // namespace zelt::security::cert
