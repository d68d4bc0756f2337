#include "crypto/filter/stream_filter.h"

#include <cryptopp/cpu.h>
#include <cryptopp/filters.h>

#include "crypto/exceptions.h"

namespace zelt::crypto::_filter {
namespace {

using _rt::ZeltIllegalStateException;
using CryptoPP::AuthenticatedDecryptionFilter;
using CryptoPP::AuthenticatedEncryptionFilter;
using CryptoPP::StreamTransformationFilter;

constexpr char kSource[] = "zelt::crypto::_filter::ZeltStreamTransformationFilter";

constexpr std::size_t kTagSize = 16;

// Always by channel: a plain `Put` after associated data makes the decryption filter take its input out of order.
void put(CryptoPP::Filter& filter, const std::string& channel, ByteView bytes) {
    if (!bytes.empty() && filter.ChannelPut(channel, bytes.data(), bytes.size()) != 0)
        throw ZeltIllegalStateException(kSource, "Please support buffering in update for put result.");
}

}  // namespace

ZeltStreamTransformationFilter::ZeltStreamTransformationFilter(const char* source, std::string algorithm)
    : source_(source), algorithm_(std::move(algorithm)) {}

ZeltStreamTransformationFilter::~ZeltStreamTransformationFilter() = default;

void ZeltStreamTransformationFilter::init_with_params(CipherMode, const security::key::ZeltKey&, ByteView, ByteView,
                                                      ByteView) {
    throw _rt::ZeltUnsupportedOperationException(source_);
}

std::size_t ZeltStreamTransformationFilter::update(ByteView input, MutableByteView output) {
    check_initialized(kSource);
    return call_library(kSource, [&] {
        put_input(input);
        return take_output(output);
    });
}

std::size_t ZeltStreamTransformationFilter::do_final(ByteView input, MutableByteView output) {
    check_initialized(kSource);
    if (output.size() < get_output_size(input.size()))
        throw ZeltShortBufferException(kSource);
    return call_library(kSource, [&] {
        put_input(input);
        finish_input();
        if (get_filter().MaxRetrievable() > output.size())
            throw ZeltIllegalStateException(kSource, "Unexpected maximum retrievable length.");
        return take_output(output);
    });
}

void ZeltStreamTransformationFilter::check_initialized(_rt::Origin origin) const {
    if (!initialized_)
        throw ZeltIllegalStateException(origin, "Cipher filter is not initialized.");
}

bool ZeltStreamTransformationFilter::is_encryption(CipherMode mode) const {
    if (mode != CipherMode::ENCRYPT_MODE && mode != CipherMode::DECRYPT_MODE)
        throw _rt::ZeltIllegalArgumentException(source_, "Unknown mode for block cipher.");
    return mode == CipherMode::ENCRYPT_MODE;
}

// The old filter goes first: its cipher has been keyed anew, so it must not survive a failure here.
template <class Build>
void ZeltStreamTransformationFilter::start_message(Build build) {
    filter_.reset();
    given_ = taken_ = 0;
    awaits_tag_ = false;
    filter_ = call_library(source_, build);
    initialized_ = true;
}

void ZeltStreamTransformationFilter::set_stream_filter(CryptoPP::StreamTransformation& cipher, impl::Padding padding) {
    const auto scheme = padding == impl::Padding::kPkcs5 ? StreamTransformationFilter::PKCS_PADDING
                                                         : StreamTransformationFilter::NO_PADDING;
    start_message([&] { return std::make_unique<StreamTransformationFilter>(cipher, nullptr, scheme); });
}

void ZeltStreamTransformationFilter::set_pk_encryptor(CryptoPP::RandomNumberGenerator& random,
                                                      const CryptoPP::PK_Encryptor& encryptor) {
    start_message([&] { return std::make_unique<CryptoPP::PK_EncryptorFilter>(random, encryptor); });
}

void ZeltStreamTransformationFilter::set_pk_decryptor(CryptoPP::RandomNumberGenerator& random,
                                                      const CryptoPP::PK_Decryptor& decryptor) {
    start_message([&] { return std::make_unique<CryptoPP::PK_DecryptorFilter>(random, decryptor); });
}

void ZeltStreamTransformationFilter::set_aead_encryption(CryptoPP::AuthenticatedSymmetricCipher& cipher,
                                                         ByteView associated_data) {
    start_message([&] {
        auto filter = std::make_unique<AuthenticatedEncryptionFilter>(cipher, nullptr, false, int{kTagSize});
        put(*filter, CryptoPP::AAD_CHANNEL, associated_data);
        return filter;
    });
}

void ZeltStreamTransformationFilter::set_aead_decryption(CryptoPP::AuthenticatedSymmetricCipher& cipher,
                                                         ByteView associated_data, ByteView tag) {
    const bool tag_first = !associated_data.empty() && !tag.empty();
    const auto flags =
        AuthenticatedDecryptionFilter::THROW_EXCEPTION |
        (tag_first ? AuthenticatedDecryptionFilter::MAC_AT_BEGIN : AuthenticatedDecryptionFilter::MAC_AT_END);
    start_message([&] {
        auto filter = std::make_unique<AuthenticatedDecryptionFilter>(cipher, nullptr, flags, int{kTagSize});
        if (tag_first)
            put(*filter, CryptoPP::DEFAULT_CHANNEL, tag);
        put(*filter, CryptoPP::AAD_CHANNEL, associated_data);
        return filter;
    });
    awaits_tag_ = !associated_data.empty() && !tag_first;
}

CryptoPP::Filter& ZeltStreamTransformationFilter::get_filter() const {
    if (!filter_)
        throw ZeltIllegalStateException(kSource);
    return *filter_;
}

void ZeltStreamTransformationFilter::put_input(ByteView input) {
    put(get_filter(), CryptoPP::DEFAULT_CHANNEL, input);
    given_ += input.size();
}

void ZeltStreamTransformationFilter::finish_input() {
    if (awaits_tag_ && given_ < kTagSize)
        throw ZeltIllegalStateException(kSource, "Invalid length of authentication tag data is input.");
    get_filter().ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);

    const auto* verifier = dynamic_cast<const AuthenticatedDecryptionFilter*>(filter_.get());
    if (verifier && !verifier->GetLastResult())
        throw security::ZeltGeneralSecurityException(kSource, "Message verification on decryption was failed.");
}

std::size_t ZeltStreamTransformationFilter::take_output(MutableByteView output) {
    const std::size_t count = output.empty() ? 0 : get_filter().Get(output.data(), output.size());
    taken_ += count;
    return count;
}

ZeltStreamTransformationHardwareAvailability ZeltStreamTransformationHardwareAvailability::get_instance() {
    Flags flags{};
#if defined(__x86_64__) || defined(__i386__)
    flags.intel = true;
    flags.aes_ni = CryptoPP::HasAESNI();
#elif defined(__aarch64__)
    flags.arm = true;
    flags.arm_aes = CryptoPP::HasAES();
#elif defined(__arm__)
    flags.arm = true;
#endif
    return ZeltStreamTransformationHardwareAvailability(flags);
}

}  // namespace zelt::crypto::_filter
