/*
 * Runs a message through a Crypto++ cipher, in pieces or whole, and looks after padding,
 * associated data and the authentication tag. A derived class begins with one of the set methods,
 * where start_message drops the state of the last message. Then update pushes input into a library
 * filter and takes out what is ready, and do_final ends the message. Stream and authenticated
 * ciphers get their filter late: a message given whole to do_final can go straight to the cipher,
 * but once update has built the filter, the rest must pass through it too.
 */
#include "crypto/filter/stream_filter.h"

#include <algorithm>
#include <functional>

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
    // ChannelPut returns the number of bytes it could not take. Nothing here keeps them for a
    // second try, so anything but 0 has to be an error.
    if (!bytes.empty() && filter.ChannelPut(channel, bytes.data(), bytes.size()) != 0)
        throw ZeltIllegalStateException(kSource, "Please support buffering in update for put result.");
}

}  // namespace

ZeltStreamTransformationFilter::ZeltStreamTransformationFilter(const char* source, std::string algorithm)
    : source_(source), algorithm_(std::move(algorithm)) {}

ZeltStreamTransformationFilter::~ZeltStreamTransformationFilter() = default;

// The base version refuses; a filter for an authenticated cipher overrides it.
void ZeltStreamTransformationFilter::init_with_params(CipherMode, const security::key::ZeltKey&, ByteView, ByteView,
                                                      ByteView) {
    throw _rt::ZeltUnsupportedOperationException(source_);
}

std::size_t ZeltStreamTransformationFilter::update(ByteView input, MutableByteView output) {
    check_initialized(kSource);
    return call_library(kSource, [&] {
        put_input(input);
        // Output that does not fit stays in the filter for a later call.
        return take_output(output);
    });
}

std::size_t ZeltStreamTransformationFilter::do_final(ByteView input, MutableByteView output) {
    check_initialized(kSource);
    // Checked before any input is put, so the caller can repeat the call with the same input and a
    // larger buffer.
    if (output.size() < get_output_size(input.size()))
        throw ZeltShortBufferException(kSource);
    return call_library(kSource, [&] {
        if (takes_directly(input, output))
            return transform_directly(input, output);
        put_input(input);
        finish_input();
        // get_output_size was worked out before the input went in, so the real amount is measured
        // again; take_output alone would leave the surplus behind without a word.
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
    direct_ = nullptr;
    aead_ = nullptr;
    given_ = taken_ = 0;
    awaits_tag_ = false;
    // If this throws, initialized_ may still be true from an earlier message, but with neither a
    // filter nor a direct cipher left, get_filter refuses to go on.
    filter_ = call_library(source_, build);
    initialized_ = true;
}

void ZeltStreamTransformationFilter::set_stream_filter(CryptoPP::StreamTransformation& cipher, impl::Padding padding) {
    const auto scheme = padding == impl::Padding::kPkcs5 ? StreamTransformationFilter::PKCS_PADDING
                                                         : StreamTransformationFilter::NO_PADDING;
    start_message([&] { return std::make_unique<StreamTransformationFilter>(cipher, nullptr, scheme); });
}

// The filter is built only if `update` needs it.
void ZeltStreamTransformationFilter::set_stream_cipher(CryptoPP::StreamTransformation& cipher) {
    start_message([] { return std::unique_ptr<CryptoPP::Filter>(); });
    // Must follow start_message, which clears direct_. The setters for authenticated ciphers
    // assign aead_ after calling this method for the same reason.
    direct_ = &cipher;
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
    set_stream_cipher(cipher);
    aead_ = &cipher;
    encrypting_ = true;
    // A copy is taken because build_filter may need the data only at a later update, when the
    // caller's buffer may be gone.
    associated_data_.assign(associated_data.begin(), associated_data.end());
    tag_.clear();
}

// The tag comes first only together with associated data; without that, one that is given is not used.
void ZeltStreamTransformationFilter::set_aead_decryption(CryptoPP::AuthenticatedSymmetricCipher& cipher,
                                                         ByteView associated_data, ByteView tag) {
    set_stream_cipher(cipher);
    aead_ = &cipher;
    encrypting_ = false;
    associated_data_.assign(associated_data.begin(), associated_data.end());
    if (associated_data.empty())
        tag_.clear();
    else
        tag_.assign(tag.begin(), tag.end());
    awaits_tag_ = !associated_data.empty() && tag.empty();
}

std::unique_ptr<CryptoPP::Filter> ZeltStreamTransformationFilter::build_filter() const {
    if (!aead_)
        return std::make_unique<StreamTransformationFilter>(*direct_, nullptr, StreamTransformationFilter::NO_PADDING);
    if (encrypting_) {
        auto filter = std::make_unique<AuthenticatedEncryptionFilter>(*aead_, nullptr, false, int{kTagSize});
        put(*filter, CryptoPP::AAD_CHANNEL, associated_data_);
        return filter;
    }
    const auto flags =
        AuthenticatedDecryptionFilter::THROW_EXCEPTION |
        (tag_.empty() ? AuthenticatedDecryptionFilter::MAC_AT_END : AuthenticatedDecryptionFilter::MAC_AT_BEGIN);
    auto filter = std::make_unique<AuthenticatedDecryptionFilter>(*aead_, nullptr, flags, int{kTagSize});
    // With MAC_AT_BEGIN the filter expects the tag ahead of everything else, so it goes in before
    // the associated data. An empty tag_ sends nothing.
    put(*filter, CryptoPP::DEFAULT_CHANNEL, tag_);
    put(*filter, CryptoPP::AAD_CHANNEL, associated_data_);
    return filter;
}

CryptoPP::Filter& ZeltStreamTransformationFilter::get_filter() {
    // Built on first use, even by an update without input; from then on takes_directly returns
    // false for this message.
    if (!filter_ && direct_)
        filter_ = build_filter();
    if (!filter_)
        throw ZeltIllegalStateException(kSource);
    return *filter_;
}

void ZeltStreamTransformationFilter::put_input(ByteView input) {
    put(get_filter(), CryptoPP::DEFAULT_CHANNEL, input);
    // Counts the message input alone. The tag and associated data that build_filter sends stay
    // out, so pending and the tag length check see just what the caller passed as input.
    given_ += input.size();
}

void ZeltStreamTransformationFilter::finish_input() {
    // The sum over the whole message counts here, not the last piece: 10 bytes from update and 5
    // from do_final make 15, one too few for a tag.
    if (awaits_tag_ && given_ < kTagSize)
        throw ZeltIllegalStateException(kSource, "Invalid length of authentication tag data is input.");
    get_filter().ChannelMessageEnd(CryptoPP::DEFAULT_CHANNEL);

    const auto* verifier = dynamic_cast<const AuthenticatedDecryptionFilter*>(filter_.get());
    // With THROW_EXCEPTION the filter throws on a bad tag by itself; this check covers a false
    // result that came without an exception. For other kinds of filter the cast gives null and
    // nothing is checked.
    if (verifier && !verifier->GetLastResult())
        throw security::ZeltGeneralSecurityException(kSource, "Message verification on decryption was failed.");
}

std::size_t ZeltStreamTransformationFilter::take_output(MutableByteView output) {
    const std::size_t count = output.empty() ? 0 : get_filter().Get(output.data(), output.size());
    taken_ += count;
    return count;
}

// The cipher works in place or between apart buffers; a partial overlap goes through the filter's queues.
bool ZeltStreamTransformationFilter::takes_directly(ByteView input, MutableByteView output) const {
    if (!direct_ || filter_ || (!tag_.empty() && tag_.size() != kTagSize))
        return false;
    const std::less<const std::uint8_t*> before;
    const std::uint8_t* in = input.data();
    const std::uint8_t* out = output.data();
    // std::less orders pointers into unrelated buffers, which a plain comparison does not promise.
    // With two 32-byte buffers, an output that starts 8 bytes after the input overlaps it and
    // gives false; one that starts 32 bytes after it gives true. The full output buffer counts,
    // even the part that would stay unused.
    return in == out || !before(in, out + output.size()) || !before(out, in + input.size());
}

std::size_t ZeltStreamTransformationFilter::transform_directly(ByteView input, MutableByteView output) {
    if (!aead_) {
        direct_->ProcessData(output.data(), input.data(), input.size());
        return input.size();
    }
    if (encrypting_) {
        // The tag needs room behind the ciphertext: 20 bytes of input take 36 bytes of output.
        // This check is needed because a derived get_output_size may count the input alone.
        if (output.size() < input.size() + kTagSize)
            throw ZeltIllegalStateException(kSource, "Unexpected maximum retrievable length.");
        authenticate_associated_data();
        aead_->ProcessData(output.data(), input.data(), input.size());
        aead_->TruncatedFinal(output.data() + input.size(), kTagSize);
        return input.size() + kTagSize;
    }

    ByteView text = input;
    ByteView tag = tag_;
    if (tag.empty()) {
        if (input.size() < kTagSize) {
            if (awaits_tag_)
                throw ZeltIllegalStateException(kSource, "Invalid length of authentication tag data is input.");
            throw CryptoPP::HashVerificationFilter::HashVerificationFailed();
        }
        // An input of 36 bytes splits into 20 of text and a 16-byte tag. When working in place,
        // decryption overwrites just those first 20, so the tag is still intact for
        // TruncatedVerify.
        text = input.first(input.size() - kTagSize);
        tag = input.last(kTagSize);
    }
    authenticate_associated_data();
    aead_->ProcessData(output.data(), text.data(), text.size());
    if (!aead_->TruncatedVerify(tag.data(), tag.size())) {
        // What a forged message decrypts to is left to nobody.
        std::ranges::fill(output.first(text.size()), std::uint8_t{0});
        throw CryptoPP::HashVerificationFilter::HashVerificationFailed();
    }
    return text.size();
}

// Must run before ProcessData: the library's authenticated ciphers take associated data ahead of
// the text and refuse it afterwards.
void ZeltStreamTransformationFilter::authenticate_associated_data() {
    if (!associated_data_.empty())
        aead_->Update(associated_data_.data(), associated_data_.size());
}

// The processor family is fixed at compile time, while support for AES instructions is asked of
// the library at run time. On 32-bit ARM just the family is set.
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
