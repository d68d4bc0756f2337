#include "auth/stores/x509_file.h"

#include <utility>

#include "pki/certificate_factory.h"
#include "runtime/io/exception.h"

namespace _kiv::security {

using zelt::_rt::ZeltStdException;
using zelt::io::ZeltIOException;
using zelt::security::ZeltCredentialClass;
using zelt::security::ZeltGeneralSecurityException;
using zelt::security::cert::ZeltCertificateFactory;
using zelt::security::cert::ZeltX509Certificate;
using zelt::security::cert::ZeltX509CRL;

namespace {

constexpr char kSource[] = "_kiv::security::KivsX509File";

template <class Generate>
auto decode(Generate generate, zelt::ByteView text) {
    try {
        return (ZeltCertificateFactory().*generate)(text);
    } catch (const ZeltGeneralSecurityException& failure) {
        throw ZeltIOException(kSource, failure);
    } catch (const ZeltStdException& failure) {
        throw ZeltIOException(kSource, failure);
    }
}

}  // namespace

std::unique_ptr<KivsX509File> KivsX509File::create(std::string path) {
    return zelt::_rt::translate_bad_alloc(kSource, [&] { return std::make_unique<KivsX509File>(std::move(path)); });
}

std::unique_ptr<_rt::KivFile> KivsX509File::clone() const {
    zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(kSource);
}

bool KivsX509File::has_next() {
    if (!scanner_) {
        scanner_ = CredentialScanner::from_file(get_path());
        read_error_ = scanner_ ? 0 : errno;
    }
    if (scanner_ && !pending_)
        pending_ = scanner_->next();
    return pending_.has_value();
}

bool KivsX509File::is_certificate() {
    return has_next() && pending_->get_class() == ZeltCredentialClass::kCertificate;
}

bool KivsX509File::is_crl() {
    return has_next() && pending_->get_class() == ZeltCredentialClass::kCrl;
}

std::unique_ptr<ZeltX509Certificate> KivsX509File::next_certificate() {
    if (!is_certificate())
        return nullptr;
    auto certificate = peek_certificate();
    pending_.reset();
    return certificate;
}

std::unique_ptr<ZeltX509CRL> KivsX509File::next_crl() {
    if (!is_crl())
        return nullptr;
    auto crl = peek_crl();
    pending_.reset();
    return crl;
}

std::optional<KivsX509File::Credential> KivsX509File::skip() {
    return has_next() ? std::exchange(pending_, std::nullopt) : std::nullopt;
}

std::unique_ptr<ZeltX509Certificate> KivsX509File::peek_certificate() const {
    return decode(&ZeltCertificateFactory::generate_certificate, pending_text());
}

std::unique_ptr<ZeltX509CRL> KivsX509File::peek_crl() const {
    return decode(&ZeltCertificateFactory::generate_crl, pending_text());
}

zelt::ByteView KivsX509File::pending_text() const {
    if (!pending_)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    return zelt::bytes_of(pending_->get_text());
}

}  // namespace _kiv::security
