#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace test {

enum class Validity { kCurrent, kExpired, kNotYetValid };

struct CertificateOptions {
    std::string issuer = {};   ///< The name of a CA made earlier. Empty: self-signed.
    std::string subject = {};  ///< Such as "/O=Example/CN=host". Empty: the certificate's name as its common name.
    std::string key = {};      ///< The path of a key to certify in place of the usual one.
    Validity validity = Validity::kCurrent;
    std::string ocsp_url = {};
    std::string extensions = {};  ///< Lines as x509v3_config(5) has them, such as "subjectAltName = DNS:localhost".
};

/// Keys, certificates and CRLs made by the `openssl` command, as PEM files in a folder of their own. Whatever makes a
/// file returns its path.
///
///     Pki pki;
///     const std::string ca_file = pki.make_ca("root");
///     const std::string certificate = pki.make_certificate("localhost", {.issuer = "root"});
///     const std::string key = pki.rsa_key();
class Pki {
public:
    const TempDir& folder() const noexcept { return folder_; }

    /// A clear 2048-bit PKCS #8 key that only its owner may read. Each name costs a process a fifth of a second, once.
    std::string rsa_key(const std::string& name = "key") const;

    /// Gets an elliptic-curve key, which is made in no time.
    std::string make_ca(const std::string& name, CertificateOptions options = {});
    /// Certifies `rsa_key()`, so that all end entities share one key.
    std::string make_certificate(const std::string& name, CertificateOptions options = {});

    std::string certificate(const std::string& name) const { return folder_ / (name + ".crt"); }
    const std::string& key_of(const std::string& name) const { return holders_.at(name).key; }
    /// The database of what a CA has issued and revoked.
    std::string index_of(const std::string& ca) const { return folder_ / (ca + ".index"); }

    void revoke(const std::string& name);
    std::string make_crl(const std::string& ca, Validity validity = Validity::kCurrent);

    /// A new file that holds the given ones, one after the other.
    std::string join(const std::string& name, std::initializer_list<std::string> paths) const;

private:
    struct Holder {
        std::string key;
        std::string issuer;
    };

    std::string issue(const std::string& name, const CertificateOptions& options);
    void run_ca(const std::string& ca, const std::vector<std::string>& arguments, const std::string& extensions = {});

    TempDir folder_;
    std::map<std::string, Holder> holders_;
    long generation_ = 0;
};

/// `openssl ocsp` on a free port, answering for one CA while it lives. The signer is the CA unless another is named.
class OcspResponder {
public:
    OcspResponder(const Pki& pki, const std::string& ca, const std::string& signer = {});

    const std::string& url() const noexcept { return url_; }
    /// Lets it learn of what the CA has issued and revoked since it started.
    void refresh() const;

private:
    std::string ca_certificate_;
    Process process_;
    std::string url_;
};

}  // namespace test
