#include "product/services/util/hash_wrapper.h"

namespace _kiv::util {
namespace {

using zelt::_rt::throw_internal_error;
using zelt::_rt::ZeltInsufficientBufferException;
using zelt::_rt::ZeltNullPointerException;
using zelt::_rt::ZeltRuntimeException;
using zelt::_rt::ZeltStdException;
using zelt::security::ZeltMessageDigest;
using zelt::security::ZeltNoSuchAlgorithmException;
using zelt::util::hash::ZeltChecksum;
using zelt::util::hash::ZeltNonCryptographicHash;

constexpr char kSource[] = "_kiv::util::KivuHashWrapper";

}  // namespace

KivuHashWrapper::KivuHashWrapper(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {
    if (!engine_)
        throw ZeltNullPointerException(kSource);
    algorithm_ = engine_->get_algorithm();
}

std::unique_ptr<KivuHashWrapper> KivuHashWrapper::create(std::unique_ptr<Engine> engine) {
    if (!engine)
        throw_internal_error<ZeltStdException>(kSource);
    return std::make_unique<KivuHashWrapper>(std::move(engine));
}

std::unique_ptr<KivuHashWrapper> KivuHashWrapper::clone() const {
    if (dynamic_cast<ZeltNonCryptographicHash*>(&engine()))
        return create(ZeltNonCryptographicHash::get_instance(algorithm_));
    if (dynamic_cast<ZeltChecksum*>(&engine()))
        return create(ZeltChecksum::get_instance(algorithm_));
    try {
        return create(ZeltMessageDigest::get_instance(algorithm_));
    } catch (const ZeltNoSuchAlgorithmException& failure) {
        throw ZeltRuntimeException(kSource, failure);
    }
}

std::size_t KivuHashWrapper::digest(zelt::MutableByteView output) {
    return dynamic_cast<ZeltChecksum*>(&engine()) ? checksum_digest(output) : engine().digest(output);
}

std::size_t KivuHashWrapper::checksum_digest(zelt::MutableByteView output) {
    constexpr std::size_t kLength = sizeof(std::uint32_t);
    auto* const checksum = dynamic_cast<ZeltChecksum*>(&engine());
    if (checksum == nullptr)
        throw_internal_error<ZeltStdException>(kSource);
    if (output.size() < kLength)
        throw ZeltInsufficientBufferException(kSource, kLength);
    zelt::store_big_endian(output.data(), checksum->get_value());
    return kLength;
}

KivuHashWrapper::Engine& KivuHashWrapper::engine() const {
    if (!engine_)
        throw_internal_error<ZeltStdException>(kSource);
    return *engine_;
}

}  // namespace _kiv::util
