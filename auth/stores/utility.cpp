#include "auth/stores/utility.h"

#include <cstdint>

#include "crypto/message_digest.h"
#include "pki/x509_certificate.h"
#include "runtime/core/std/random.h"

namespace _kiv::security {

using zelt::security::ZeltMessageDigest;
using zelt::security::cert::ZeltCertificate;
using zelt::security::cert::ZeltX509Certificate;

namespace {

constexpr char kSource[] = "_kiv::security::KivsUtility";

std::unique_ptr<ZeltMessageDigest> fed_digest(std::string_view algorithm, KivsUtility::Ranges ranges) {
    try {
        auto engine = ZeltMessageDigest::get_instance(algorithm);
        for (const zelt::ByteView range : ranges)
            engine->update(range);
        return engine;
    } catch (const zelt::security::ZeltNoSuchAlgorithmException& failure) {
        throw zelt::_rt::ZeltRuntimeException(kSource, failure);
    }
}

}  // namespace

void KivsUtility::generate_random_bytes(zelt::MutableByteView buffer) {
    if (buffer.size() % sizeof(std::uint32_t) != 0)
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
    if (const int error = zelt_random_bytes(buffer); error != 0)
        throw zelt::_rt::ZeltStdException(kSource, zelt::_rt::ErrorCode{error});
}

std::size_t KivsUtility::digest(std::string_view algorithm, Ranges ranges, zelt::MutableByteView output) {
    const auto engine = fed_digest(algorithm, ranges);
    if (output.size() < engine->get_digest_length())
        throw zelt::_rt::ZeltInsufficientBufferException(kSource, engine->get_digest_length());
    return engine->digest(output);
}

zelt::Bytes KivsUtility::digest(std::string_view algorithm, Ranges ranges) {
    const auto engine = fed_digest(algorithm, ranges);
    zelt::Bytes output(engine->get_digest_length());
    engine->digest(output);
    return output;
}

bool KivsUtility::verify_digest(std::string_view algorithm, Ranges ranges, zelt::ByteView expected) {
    return is_equal(digest(algorithm, ranges), expected);
}

bool KivsUtility::is_equal(zelt::ByteView left, zelt::ByteView right) {
    return ZeltMessageDigest::is_equal(left, right);
}

bool KivsUtility::is_ca_certificate(const ZeltCertificate& certificate) {
    const auto* x509 = ZeltX509Certificate::cast(certificate);
    return x509 && x509->get_basic_constraints() != ZeltX509Certificate::kNotCa;
}

bool KivsUtility::is_self_signed(const ZeltCertificate& certificate) {
    const auto* x509 = ZeltX509Certificate::cast(certificate);
    return x509 && x509->get_issuer_x500_principal().equals(x509->get_subject_x500_principal());
}

}  // namespace _kiv::security
