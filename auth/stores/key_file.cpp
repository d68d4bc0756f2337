#include "auth/stores/key_file.h"

#include <utility>

#include "crypto/key/key_factory.h"
#include "pki/certificate_factory.h"
#include "runtime/core/std/log.h"
#include "runtime/io/exception.h"

namespace _kiv::security {

using zelt::_rt::translate_bad_alloc;
using zelt::_rt::ZeltStdException;
using zelt::io::ZeltIOException;
using zelt::security::ZeltCredentialClass;
using zelt::security::cert::ZeltCertificateException;
using zelt::security::cert::ZeltCertificateFactory;
using zelt::security::key::ZeltKeyFactory;
using zelt::security::spec::ZeltInvalidKeySpecException;
using zelt::security::spec::ZeltPKCS8EncodedKeySpec;
using zelt::security::spec::ZeltX509EncodedKeySpec;

namespace {

constexpr char kSource[] = "_kiv::security::KivsKeyFile";

}  // namespace

std::unique_ptr<KivsKeyFile> KivsKeyFile::create(std::string path, zelt::SecretText pass_phrase) {
    return translate_bad_alloc(kSource,
                               [&] { return std::make_unique<KivsKeyFile>(std::move(path), std::move(pass_phrase)); });
}

std::unique_ptr<KivsKeyFile> KivsKeyFile::create(zelt::SecretText text) {
    return translate_bad_alloc(kSource, [&] { return std::make_unique<KivsKeyFile>(std::move(text)); });
}

std::unique_ptr<_rt::KivFile> KivsKeyFile::clone() const {
    zelt::_rt::throw_internal_error<zelt::_rt::ZeltRuntimeException>(kSource);
}

bool KivsKeyFile::fetch_next_pem() {
    if (pending_)
        return true;

    zelt_log_debug(kSource, "fetch_next_pem ...");
    if (!scanner_)
        scanner_ = CredentialScanner::from_file(get_path());
    if (!scanner_) {
        zelt_log_debug(kSource, "fetch_next_pem skipped [file_open_failed].");
        return false;
    }

    pending_ = scanner_->next();
    if (!pending_)
        zelt_log_debug(kSource, "fetch_next_pem skipped [begin_pem_failed].");
    else if (!pending_->is_complete())
        zelt_log_debug(kSource, "fetch_next_pem skipped [end_pem_failed_when_not_finished].");
    else
        zelt_log_debug(kSource, "fetch_next_pem done (found=%p).", static_cast<const void*>(&*pending_));
    return pending_.has_value();
}

bool KivsKeyFile::verify_next_key_loadable() {
    zelt_log_debug(kSource, "verify_next_key_loadable ...");
    if (!fetch_next_pem()) {
        zelt_log_debug(kSource, "verify_next_key_loadable skipped [no_next_found].");
        return false;
    }

    try {
        const bool loadable = build_key("verify_next_key_loadable") != nullptr;
        if (!loadable)
            zelt_log_debug(kSource, "verify_next_key_loadable unexpected type");
        zelt_log_debug(kSource, "verify_next_key_loadable done (loadable=%d).", loadable);
        return loadable;
    } catch (const ZeltStdException&) {
        zelt_log_debug(kSource, "verify_next_key_loadable skipped [std_except].");
        return false;
    }
}

std::unique_ptr<KivsKeyFile::Key> KivsKeyFile::create_next_key() {
    zelt_log_debug(kSource, "create_next_key ...");
    if (!fetch_next_pem()) {
        zelt_log_debug(kSource, "create_next_key skipped [no_next_found].");
        return nullptr;
    }

    auto key = build_key("create_next_key");
    pending_.reset();
    zelt_log_debug(kSource, "create_next_key done.");
    return key;
}

std::optional<KivsKeyFile::Credential> KivsKeyFile::take_next_pem() {
    return fetch_next_pem() ? std::exchange(pending_, std::nullopt) : std::nullopt;
}

std::unique_ptr<KivsKeyFile::Key> KivsKeyFile::build_key(const char* operation) const {
    const std::string_view text = pending_->get_text();
    const ZeltKeyFactory factory(zelt::security::key::kRsaAlgorithm);
    try {
        switch (pending_->get_class()) {
        case ZeltCredentialClass::kPrivateKey:
            zelt_log_debug(kSource, "%s loading private ...", operation);
            return factory.generate_private(*ZeltPKCS8EncodedKeySpec::from_text(text, pass_phrase_.view()));
        case ZeltCredentialClass::kPublicKey:
            zelt_log_debug(kSource, "%s loading public ...", operation);
            return factory.generate_public(*ZeltX509EncodedKeySpec::from_text(text));
        case ZeltCredentialClass::kCertificate:
            zelt_log_debug(kSource, "%s loading certificate ...", operation);
            return ZeltCertificateFactory().generate_certificate(zelt::bytes_of(text))->get_public_key().clone();
        case ZeltCredentialClass::kCrl: break;
        }
        return nullptr;
    } catch (const ZeltInvalidKeySpecException& failure) {
        throw ZeltIOException(kSource, failure);
    } catch (const ZeltCertificateException& failure) {
        throw ZeltIOException(kSource, failure);
    } catch (const ZeltStdException& failure) {
        throw ZeltIOException(kSource, failure);
    }
}

}  // namespace _kiv::security
