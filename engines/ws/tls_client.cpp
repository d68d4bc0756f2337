#include "engines/ws/tls_client.h"

#include <netdb.h>
#include <netinet/in.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "engines/ws/failure.h"
#include "runtime/core/std/log.h"

namespace _kiv::ws {
namespace {

constexpr char kSource[] = "_kiv::ws::TlsClient";

/// OpenSSL's matching, less wildcards inside a label, such as "f*.example.com".
constexpr unsigned kHostFlags = X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS;

/// Whether the certificate has DNS or IP entries in its subjectAltName. It is then for those hosts alone (RFC 6125):
/// OpenSSL, looking for a DNS entry, would still take the common name of one that has IP entries only.
bool names_hosts(const X509* certificate) {
    using GeneralNames = std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)>;
    const GeneralNames names(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)),
        GENERAL_NAMES_free);
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
        if (const int type = sk_GENERAL_NAME_value(names.get(), i)->type; type == GEN_DNS || type == GEN_IPADD)
            return true;
    }
    return false;
}

/// The address that the resolver makes of a name without asking anyone, which is the address connected to; empty for
/// any other name. OpenSSL's own reading of an address knows neither the zone of a link-local one nor the short forms.
std::string numeric_address(const std::string& host) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return {};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, freeaddrinfo);
    const auto bytes = [](const auto& address) {
        return std::string(reinterpret_cast<const char*>(&address), sizeof address);
    };
    if (found->ai_family == AF_INET)
        return bytes(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
    if (found->ai_family == AF_INET6)
        return bytes(reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr);
    return {};
}

TlsClient& client_of(X509_STORE_CTX* chain) {
    auto* const session = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(chain, SSL_get_ex_data_X509_STORE_CTX_idx()));
    return *static_cast<TlsClient*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(session)));
}

}  // namespace

TlsClient::TlsClient(WsTlsOptions options, const std::string& host)
    : options_(std::move(options)), context_(SSL_CTX_new(TLS_client_method()), SSL_CTX_free) {
    if (!context_)
        fail(ENOMEM, "No TLS context");
    SSL_CTX_set_options(context(), options_.option_mask);
    choose_ciphers();
    load_trust();
    expect(host);
    SSL_CTX_set_app_data(context(), this);
    SSL_CTX_set_verify(context(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context(), verify, nullptr);
    SSL_CTX_set_info_callback(context(), follow);
    // What is left in the queue would be taken for the cause of the handshake's first wait.
    ERR_clear_error();
}

void TlsClient::choose_ciphers() {
    if (!options_.cipher_suites.empty() && SSL_CTX_set_ciphersuites(context(), options_.cipher_suites.c_str()) != 1)
        fail(EINVAL, "No cipher suite of " + options_.cipher_suites + " is known");
    if (!options_.cipher_list.empty() && SSL_CTX_set_cipher_list(context(), options_.cipher_list.c_str()) != 1)
        fail(EINVAL, "No cipher of " + options_.cipher_list + " is known");
}

void TlsClient::load_trust() {
    const std::string& file = options_.ca_file;
    // The system's certificates take a while to read, and decide nothing when the issuer does not matter.
    if (file.empty() && !options_.ignore_unknown_ca)
        SSL_CTX_set_default_verify_paths(context());
    else if (!file.empty() && SSL_CTX_load_verify_file(context(), file.c_str()) != 1)
        zelt_log_warn(kSource, "The CA certificate file %s could not be read.", file.c_str());

    if (!options_.ignore_revocation)
        X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(context()), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
}

void TlsClient::expect(const std::string& host) {
    if (options_.ignore_name_mismatch)
        return;
    X509_VERIFY_PARAM* const checks = SSL_CTX_get0_param(context());
    X509_VERIFY_PARAM_set_hostflags(checks, kHostFlags);
    const std::string address = numeric_address(host);
    const bool expected =
        address.empty() ? X509_VERIFY_PARAM_set1_host(checks, host.data(), host.size()) == 1
                        : X509_VERIFY_PARAM_set1_ip(checks, reinterpret_cast<const unsigned char*>(address.data()),
                                                    address.size()) == 1;
    if (!expected)
        fail(EINVAL, "No certificate can be checked against " + host);
}

int TlsClient::verify(X509_STORE_CTX* chain, void* /*unused*/) {
    if (names_hosts(X509_STORE_CTX_get0_cert(chain)))
        X509_VERIFY_PARAM_set_hostflags(X509_STORE_CTX_get0_param(chain),
                                        kHostFlags | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    // In place of the callback that the library has put on the session.
    X509_STORE_CTX_set_verify_cb(chain, [](int passed, X509_STORE_CTX* checked) {
        if (passed != 0)
            return 1;
        TlsClient& client = client_of(checked);
        if (const int error = X509_STORE_CTX_get_error(checked); !client.tolerates(error)) {
            client.objection_ = X509_verify_cert_error_string(error);
            return 0;
        }
        X509_STORE_CTX_set_error(checked, X509_V_OK);
        return 1;
    });
    return X509_verify_cert(chain) == 1;
}

void TlsClient::follow(const SSL* session, int where, int value) {
    auto& client = *static_cast<TlsClient*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(session)));
    if (!client.failure_.empty())
        return;
    if ((where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT && (value >> 8) == SSL3_AL_FATAL)
        client.failure_ = std::string("the server sent the alert ") + SSL_alert_desc_string_long(value);
    else if ((where & SSL_CB_EXIT) != 0 && value <= 0) {
        // A handshake that only waits for more bytes leaves nothing in the queue.
        if (const char* const reason = ERR_reason_error_string(ERR_peek_last_error()))
            client.failure_ = reason;
    }
}

bool TlsClient::tolerates(int error) const noexcept {
    switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED: return options_.ignore_unknown_ca;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED: return options_.ignore_date;
    // Revocation is checked where there is a list to check against.
    case X509_V_ERR_UNABLE_TO_GET_CRL: return true;
    default: return false;
    }
}

}  // namespace _kiv::ws
