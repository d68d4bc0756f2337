#pragma once

#include <memory>
#include <string>

#include <openssl/types.h>

#include "engines/ws/options.h"

namespace _kiv::ws {

/// The TLS settings of one client connection, and its judgement of the server's certificate. The library's own
/// switches would not do: they lift several checks at once, and know nothing of revocation.
class TlsClient {
public:
    TlsClient(WsTlsOptions options, const std::string& host);
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    SSL_CTX* context() const noexcept { return context_.get(); }
    /// Why the certificate was refused; null unless it was.
    const char* objection() const noexcept { return objection_; }
    /// Why the handshake failed otherwise, as the server's alert or our own TLS layer tells it; empty unless it did.
    const std::string& failure() const noexcept { return failure_; }

private:
    void choose_ciphers();
    void load_trust();
    void expect(const std::string& host);

    static int verify(X509_STORE_CTX* chain, void* unused);
    static void follow(const SSL* session, int where, int value);
    bool tolerates(int error) const noexcept;

    const WsTlsOptions options_;
    const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context_;
    const char* objection_ = nullptr;
    std::string failure_;
};

}  // namespace _kiv::ws
