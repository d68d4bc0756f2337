/*
 * Passes each step of signing or verifying on to a filter that the factory picks by the
 * algorithm's name. The class holds nothing but that filter, so the order of calls matters to the
 * filter alone.
 */
#include "crypto/signature.h"

#include "crypto/filter/signature_filter.h"

namespace zelt::security {
namespace {

constexpr char kSource[] = "zelt::security:ZeltSignature";

}  // namespace

std::unique_ptr<ZeltSignature> ZeltSignature::get_instance(std::string_view algorithm) {
    return std::make_unique<ZeltSignature>(_filter::ZeltSignatureFilterFactory::create(algorithm));
}

ZeltSignature::ZeltSignature(std::unique_ptr<_filter::ZeltSignatureFilter> engine) : engine_(std::move(engine)) {}

// Defined here because the header only declares the filter, and `unique_ptr` needs the whole type
// to delete it.
ZeltSignature::~ZeltSignature() = default;

void ZeltSignature::init_sign(const key::ZeltPrivateKey& key) {
    engine().init_sign(key);
}

void ZeltSignature::init_verify(const key::ZeltPublicKey& key) {
    engine().init_verify(key);
}

void ZeltSignature::init_verify(const cert::ZeltCertificate& certificate) {
    engine().init_verify(certificate);
}

void ZeltSignature::update(ByteView input) {
    engine().update(input);
}

std::size_t ZeltSignature::sign(MutableByteView signature) {
    return engine().sign(signature);
}

bool ZeltSignature::verify(ByteView signature) {
    return engine().verify(signature);
}

_filter::ZeltSignatureFilter& ZeltSignature::engine() const {
    // The public constructor accepts a null engine, which then shows at the first call and not
    // before.
    if (!engine_)
        _rt::throw_internal_error(kSource);
    return *engine_;
}

}  // namespace zelt::security
