#include "pki/ocsp.h"

#include <poll.h>

#include <optional>
#include <string>
#include <vector>

#include <openssl/http.h>
#include <openssl/ocsp.h>
#include <openssl/x509v3.h>

#include "pki/openssl_stores.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/log.h"

namespace zelt::security::_pki {

using cert::ZeltX509Certificate;

namespace {

constexpr char kSource[] = "zelt::security::_pki::ocsp";

constexpr std::chrono::seconds kClockSkew = std::chrono::minutes(5);
/// For an answer that neither says how long it holds nor echoes our nonce.
constexpr std::chrono::seconds kLongestAge = std::chrono::hours(24);

using Clock = std::chrono::steady_clock;
using Request = Owned<OCSP_REQUEST, OCSP_REQUEST_free>;
using Response = Owned<OCSP_RESPONSE, OCSP_RESPONSE_free>;

struct Address {
    std::string host;
    std::string port;
    std::string path;
};

std::vector<std::string> responders_of(const ZeltX509Certificate& certificate) {
    const Owned<STACK_OF(OPENSSL_STRING), X509_email_free> list(X509_get1_ocsp(certificate.native_handle()));
    std::vector<std::string> urls;
    for (int i = 0; i < sk_OPENSSL_STRING_num(list.get()); ++i)
        urls.emplace_back(sk_OPENSSL_STRING_value(list.get(), i));
    return urls;
}

std::optional<Address> parse_http_url(const std::string& url) {
    int secure = 0;
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    if (!OSSL_HTTP_parse_url(url.c_str(), &secure, nullptr, &host, &port, nullptr, &path, nullptr, nullptr))
        return std::nullopt;
    const ScopeExit release([&] {
        for (char* part : {host, port, path})
            OPENSSL_free(part);
    });
    return secure ? std::nullopt : std::optional(Address{host, port, path});
}

/// Waits until the connection can go on with what it could not do at once; false at the deadline.
bool await(BIO& connection, Clock::time_point deadline) {
    pollfd entry{.fd = static_cast<int>(BIO_get_fd(&connection, nullptr)),
                 .events = static_cast<short>(BIO_should_read(&connection) ? POLLIN : POLLOUT),
                 .revents = 0};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        if (const int ready = poll(&entry, 1, static_cast<int>(left.count())); ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

// OpenSSL's one-call client would go by the wall clock, and knock at a closed port until the time is up.
Response post(const Address& address, const OCSP_REQUEST& request, Clock::time_point deadline) {
    const std::string authority = address.host + ":" + address.port;
    const Owned<BIO, BIO_free_all> connection(BIO_new_connect(authority.c_str()));
    if (!connection)
        return nullptr;
    BIO_set_nbio(connection.get(), 1);
    while (BIO_do_connect(connection.get()) <= 0) {
        if (!BIO_should_retry(connection.get()) || !await(*connection, deadline))
            return nullptr;
    }

    const std::string& host = address.port == OSSL_HTTP_PORT ? address.host : authority;
    const Owned<OSSL_HTTP_REQ_CTX, OSSL_HTTP_REQ_CTX_free> exchange(
        OCSP_sendreq_new(connection.get(), address.path.c_str(), nullptr, 0));
    if (!exchange || !OSSL_HTTP_REQ_CTX_add1_header(exchange.get(), "Host", host.c_str()) ||
        !OSSL_HTTP_REQ_CTX_set1_req(exchange.get(), "application/ocsp-request", ASN1_ITEM_rptr(OCSP_REQUEST),
                                    reinterpret_cast<const ASN1_VALUE*>(&request)))
        return nullptr;

    ASN1_VALUE* response = nullptr;
    while (OSSL_HTTP_REQ_CTX_nbio_d2i(exchange.get(), &response, ASN1_ITEM_rptr(OCSP_RESPONSE)) < 0) {
        if (!await(*connection, deadline))
            return nullptr;
    }
    return Response(reinterpret_cast<OCSP_RESPONSE*>(response));
}

/// By the issuer itself, or by a responder that the issuer has appointed.
bool is_signed_for(OCSP_BASICRESP& answer, const ZeltX509Certificate& issuer) {
    CertificateStack signers;
    signers.add({&issuer, 1});
    return OCSP_basic_verify(&answer, signers.get(), trust_store_of({&issuer, 1}).get(), OCSP_NOEXPLICIT) == 1;
}

OcspStatus status_in(OCSP_RESPONSE& response, OCSP_REQUEST& request, const ZeltX509Certificate& issuer) {
    if (OCSP_response_status(&response) != OCSP_RESPONSE_STATUS_SUCCESSFUL)
        return OcspStatus::kUndetermined;
    const Owned<OCSP_BASICRESP, OCSP_BASICRESP_free> answer(OCSP_response_get1_basic(&response));
    if (!answer || !is_signed_for(*answer, issuer))
        return OcspStatus::kUndetermined;

    // Answers that are signed ahead of time carry no nonce; one that carries another's is a replay.
    const int nonce = OCSP_check_nonce(&request, answer.get());
    if (nonce == 0)
        return OcspStatus::kUndetermined;

    int status = V_OCSP_CERTSTATUS_UNKNOWN;
    ASN1_GENERALIZEDTIME* this_update = nullptr;
    ASN1_GENERALIZEDTIME* next_update = nullptr;
    OCSP_CERTID* id = OCSP_onereq_get0_id(OCSP_request_onereq_get0(&request, 0));
    if (!OCSP_resp_find_status(answer.get(), id, &status, nullptr, nullptr, &this_update, &next_update))
        return OcspStatus::kUndetermined;
    const long longest_age = next_update || nonce > 0 ? -1 : kLongestAge.count();
    if (!OCSP_check_validity(this_update, next_update, kClockSkew.count(), longest_age))
        return OcspStatus::kUndetermined;

    switch (status) {
    case V_OCSP_CERTSTATUS_GOOD: return OcspStatus::kGood;
    case V_OCSP_CERTSTATUS_REVOKED: return OcspStatus::kRevoked;
    default: return OcspStatus::kUndetermined;
    }
}

Request request_for(const ZeltX509Certificate& certificate, const ZeltX509Certificate& issuer) {
    Request request(checked(OCSP_REQUEST_new()));
    Owned<OCSP_CERTID, OCSP_CERTID_free> id(
        checked(OCSP_cert_to_id(nullptr, certificate.native_handle(), issuer.native_handle())));
    checked(OCSP_request_add0_id(request.get(), id.get()));
    static_cast<void>(id.release());
    checked(OCSP_request_add1_nonce(request.get(), nullptr, 0));
    return request;
}

}  // namespace

OcspStatus ask_ocsp_responders(const ZeltX509Certificate& certificate, const ZeltX509Certificate& issuer,
                               std::chrono::milliseconds timeout) {
    const ErrorQueueGuard guard;
    const std::vector<std::string> urls = responders_of(certificate);
    if (urls.empty())
        return OcspStatus::kNoResponder;

    const Clock::time_point deadline = Clock::now() + timeout;
    const Request request = request_for(certificate, issuer);
    for (const std::string& url : urls) {
        const std::optional<Address> address = parse_http_url(url);
        const Response response = address ? post(*address, *request, deadline) : nullptr;
        const OcspStatus status = response ? status_in(*response, *request, issuer) : OcspStatus::kUndetermined;
        if (status != OcspStatus::kUndetermined)
            return status;
        zelt_log_info(kSource, "The OCSP responder %s gave no valid answer.", url.c_str());
        if (Clock::now() >= deadline)
            break;
    }
    return OcspStatus::kUndetermined;
}

}  // namespace zelt::security::_pki
