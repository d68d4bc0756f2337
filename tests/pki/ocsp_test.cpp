/*
 * Tests how the OCSP client judges a certificate, with responders on the loopback interface. Tests
 * issue "host" with a responder URL in it and then call ask(), which loads the certificates anew,
 * so a reissued "host" takes effect at once. Answers come from an OcspResponder or, where dates,
 * nonce or subject have to be odd, from prepare() by way of a Listener. An answer that can't be
 * relied on has to give kUndetermined.
 */
#include "pki/ocsp.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>

#include "pki/keyfile/openssl.h"
#include "tests/pki/loading.h"
#include "tests/support/eventually.h"

namespace zelt::security::_pki {
namespace {

using namespace std::chrono_literals;
using enum OcspStatus;
using test::load_certificate;

/// A loopback port that takes connections and says only what it is told to.
class Listener {
public:
    // The port stays 0, so the kernel picks a free one and getsockname() reads it back for the
    // URL. Clients can connect from listen() on, even before accept().
    Listener() : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        EXPECT_TRUE(bind(socket_.get(), generic, size) == 0 && listen(socket_.get(), 4) == 0 &&
                    getsockname(socket_.get(), generic, &size) == 0);
        url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/status";
    }

    // Without a Content-Length, shutting down the sending side marks the end of the body. Reading
    // until the client closes drains its request; closing with unread data could reset the
    // connection and lose the answer.
    int answer_once(ByteView body) const {
        const Descriptor client(accept(socket_.get(), nullptr, nullptr));
        write_all(client.get(), bytes_of("HTTP/1.0 200 OK\r\nContent-Type: application/ocsp-response\r\n\r\n"));
        write_all(client.get(), body);
        shutdown(client.get(), SHUT_WR);
        for (char ignored[512]; read(client.get(), ignored, sizeof ignored) > 0;) {
        }
        return 0;
    }

    std::string url;

private:
    Descriptor socket_;
};

struct Prepared {
    std::string about = "host";
    std::chrono::seconds age = 0s;
    std::optional<std::chrono::seconds> remaining = 1h;
    bool foreign_nonce = false;
};

class Ocsp : public testing::Test {
protected:
    Ocsp() { pki_.make_ca("root"); }

    OcspStatus ask(std::chrono::milliseconds timeout = test::kPatience) const {
        return ask_ocsp_responders(load_certificate(pki_.certificate("host")),
                                   load_certificate(pki_.certificate("root")), timeout);
    }

    OcspStatus ask_one_signing_as(const std::string& signer) {
        const test::OcspResponder responder(pki_, "root", signer);
        pki_.make_certificate("host", {.issuer = "root", .ocsp_url = responder.url()});
        responder.refresh();
        return ask();
    }

    /// "Good", signed by the CA ahead of time.
    Bytes prepare(const Prepared& prepared) const {
        using Time = Owned<ASN1_TIME, ASN1_TIME_free>;
        const auto root = load_certificate(pki_.certificate("root"));
        const Owned<BIO, BIO_free> key_file(BIO_new_file(pki_.key_of("root").c_str(), "r"));
        const Key key(PEM_read_bio_PrivateKey(key_file.get(), nullptr, nullptr, nullptr));
        const Owned<OCSP_CERTID, OCSP_CERTID_free> id(OCSP_cert_to_id(
            nullptr, load_certificate(pki_.certificate(prepared.about)).native_handle(), root.native_handle()));
        // A negative age puts the start in the future: -1h becomes now plus 3600 seconds. Without
        // remaining, until is null and the answer has no nextUpdate.
        const Time from(X509_gmtime_adj(nullptr, -prepared.age.count()));
        const Time until(prepared.remaining ? X509_gmtime_adj(nullptr, prepared.remaining->count()) : nullptr);

        const Owned<OCSP_BASICRESP, OCSP_BASICRESP_free> basic(OCSP_BASICRESP_new());
        checked(
            OCSP_basic_add1_status(basic.get(), id.get(), V_OCSP_CERTSTATUS_GOOD, 0, nullptr, from.get(), until.get()));
        // Given no value, OpenSSL generates a random nonce, which can't be expected to match one
        // from the request.
        if (prepared.foreign_nonce)
            checked(OCSP_basic_add1_nonce(basic.get(), nullptr, 0));
        checked(OCSP_basic_sign(basic.get(), root.native_handle(), key.get(), EVP_sha256(), nullptr, OCSP_NOCERTS));
        const Owned<OCSP_RESPONSE, OCSP_RESPONSE_free> response(
            OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get()));
        return to_der(i2d_OCSP_RESPONSE, response.get());
    }

    test::Pki pki_;
};

TEST_F(Ocsp, BelievesOnlyTheIssuerAndItsDelegates) {
    pki_.make_certificate("delegate", {.issuer = "root", .extensions = "extendedKeyUsage = OCSPSigning"});
    pki_.make_certificate("customer", {.issuer = "root"});
    // The impostor has the root's name and the signing right, but neither the root's key nor its
    // signature. The customer has the signature but not the right.
    pki_.make_ca("impostor", {.subject = "/CN=root", .extensions = "extendedKeyUsage = OCSPSigning"});
    EXPECT_EQ(ask_one_signing_as("root"), kGood);
    EXPECT_EQ(ask_one_signing_as("delegate"), kGood);
    EXPECT_EQ(ask_one_signing_as("customer"), kUndetermined);
    EXPECT_EQ(ask_one_signing_as("impostor"), kUndetermined);
}

TEST_F(Ocsp, BelievesOnlyFreshAnswersAboutThisCertificate) {
    const Listener listener;
    pki_.make_certificate("host", {.issuer = "root", .ocsp_url = listener.url});
    pki_.make_certificate("other", {.issuer = "root"});
    const auto given = [&](const Bytes& answer) {
        const test::Process server([&] { return listener.answer_once(answer); });
        return ask();
    };

    // A start three days back is fine while nextUpdate is an hour ahead, but too old without one.
    // The fourth answer ended an hour ago, the fifth begins in an hour. The accepted ones carry no
    // nonce, so a missing one is tolerated.
    EXPECT_EQ(given(prepare({.age = 72h})), kGood);
    EXPECT_EQ(given(prepare({.remaining = std::nullopt})), kGood);
    EXPECT_EQ(given(prepare({.age = 72h, .remaining = std::nullopt})), kUndetermined);
    EXPECT_EQ(given(prepare({.age = 2h, .remaining = -1h})), kUndetermined);
    EXPECT_EQ(given(prepare({.age = -1h, .remaining = 2h})), kUndetermined);
    EXPECT_EQ(given(prepare({.foreign_nonce = true})), kUndetermined);
    EXPECT_EQ(given(prepare({.about = "other"})), kUndetermined);
    EXPECT_EQ(given({0x30, 0x10, 0x0a}), kUndetermined);
}

TEST_F(Ocsp, GivesUpOnASilentResponderAndPassesOverUselessOnes) {
    const Listener silent;
    pki_.make_certificate("host", {.issuer = "root", .ocsp_url = silent.url});
    // Nobody calls accept(), but the kernel completes the connection from the backlog, so only the
    // timeout ends the wait.
    EXPECT_EQ(ask(50ms), kUndetermined);

    const test::OcspResponder responder(pki_, "root");
    // The value runs on past its first URL to list three responders: an ldap one, a port expected
    // to be closed, and the live one, which still has to be reached.
    pki_.make_certificate(
        "host",
        {.issuer = "root", .ocsp_url = "ldap://nowhere, OCSP;URI:http://127.0.0.1:1, OCSP;URI:" + responder.url()});
    responder.refresh();
    EXPECT_EQ(ask(), kGood);
}

}  // namespace
}  // namespace zelt::security::_pki
