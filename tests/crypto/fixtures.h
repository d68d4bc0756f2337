#pragma once

#include <numeric>
#include <string>

#include "crypto/certificate.h"
#include "crypto/key/key_factory.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace test {

/// The bytes `first`, `first` + 1 and so on.
inline zelt::Bytes counting(std::size_t count, std::uint8_t first = 0) {
    zelt::Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

inline zelt::crypto::key::ZeltSecretKey secret_key(zelt::ByteView bytes) {
    return {bytes, "AES"};
}

/// A 2048-bit key made by `openssl`, in the files "key.pem", "key.der" and "public.der".
class OpensslKey {
public:
    OpensslKey() {
        run("openssl genpkey -algorithm RSA -out key.pem && "
            "openssl pkcs8 -topk8 -nocrypt -in key.pem -outform DER -out key.der && "
            "openssl pkey -in key.pem -pubout -outform DER -out public.der");
    }

    const TempDir& dir() const { return dir_; }
    std::string run(const std::string& script) const { return shell(script, dir_.path()); }

    zelt::security::key::_factory::ZeltPKCS8PrivateKey private_key(const char* algorithm = "RSA") const {
        return {zelt::bytes_of(dir_.read("key.der")), algorithm};
    }
    zelt::security::key::_factory::ZeltX509PublicKey public_key(const char* algorithm = "RSA") const {
        return {zelt::bytes_of(dir_.read("public.der")), algorithm};
    }

private:
    TempDir dir_;
};

/// Its type is whatever the test wants to recognise it by.
class FakeCertificate : public zelt::security::cert::ZeltCertificate {
public:
    explicit FakeCertificate(std::string label, const zelt::security::key::ZeltPublicKey& key = {})
        : label_(std::move(label)), key_(key) {}

    std::unique_ptr<ZeltCertificate> clone() const override { return std::make_unique<FakeCertificate>(*this); }
    const std::string& get_type() const override { return label_; }
    const zelt::security::key::ZeltPublicKey& get_public_key() const override { return key_; }

private:
    std::string label_;
    zelt::security::key::ZeltPublicKey key_;
};

}  // namespace test
