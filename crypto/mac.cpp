/*
 * Computes message authentication codes in one of two ways: an engine from the hash factory does
 * the work, or two message digests are nested here into an HMAC. In the second case `init` turns
 * the key into an inner and an outer pad and feeds the inner pad to the inner digest, `update`
 * adds the message, and `do_final` runs the inner hash through the outer digest. The inner digest
 * is then loaded with its pad again, so the next message needs no new `init`.
 */
#include "crypto/mac.h"

#include <algorithm>
#include <array>

#include "crypto/hash/hash_factory.h"
#include "runtime/core/strings.h"

namespace zelt::crypto {
namespace {

using _rt::equals_ignore_case;
using security::ZeltMessageDigest;
using security::_hash::ZeltAuthenticationMessageCode;
using security::_hash::ZeltHashTransformation;
using security::_hash::ZeltHashTransformationFactory;
using security::key::ZeltKey;

constexpr char kSource[] = "zelt::crypto::ZeltMac";

// RFC 2104.
constexpr std::uint8_t kInnerPad = 0x36;
constexpr std::uint8_t kOuterPad = 0x5c;

struct Hmac {
    std::string_view name;
    std::string_view digest_name;
    // In bytes: a shorter key is padded to this length, a longer one is hashed first.
    std::size_t block_size;
};

constexpr Hmac kHmacs[] = {
    {"HmacMD5", "MD5", 64},        {"HmacSHA1", "SHA-1", 64},      {"HmacSHA224", "SHA-224", 64},
    {"HmacSHA256", "SHA-256", 64}, {"HmacSHA384", "SHA-384", 128}, {"HmacSHA512", "SHA-512", 128},
};

const Hmac* find_hmac(std::string_view name) {
    const auto* found =
        std::ranges::find_if(kHmacs, [&](const Hmac& one) { return equals_ignore_case(one.name, name); });
    return found == std::end(kHmacs) ? nullptr : found;
}

// A VMAC name throws here just as an unknown one does, so `get_digest_name` is for HMACs only.
const Hmac& hmac_named(std::string_view name) {
    const Hmac* hmac = find_hmac(name);
    if (!hmac)
        throw security::ZeltNoSuchAlgorithmException(kSource);
    return *hmac;
}

}  // namespace

std::unique_ptr<ZeltMac> ZeltMac::get_instance(std::string_view algorithm, bool use_engine) {
    if (!is_supported_name(algorithm))
        throw _rt::ZeltIllegalArgumentException(kSource);
    // A VMAC is not built on a digest, so it gets an engine whatever `use_engine` says. A null
    // engine tells the constructor to set up the two digests.
    return std::make_unique<ZeltMac>(algorithm, use_engine || is_vmac_name(algorithm)
                                                    ? ZeltHashTransformationFactory::create_mac(algorithm)
                                                    : nullptr);
}

ZeltMac::ZeltMac(std::string_view algorithm, std::unique_ptr<ZeltAuthenticationMessageCode> engine)
    : algorithm_(algorithm), engine_(std::move(engine)) {
    if (engine_)
        return;
    outer_digest_ = ZeltMessageDigest::get_instance(get_digest_name(algorithm));
    inner_digest_ = ZeltMessageDigest::get_instance(get_digest_name(algorithm));
}

bool ZeltMac::is_hmac_name(std::string_view name) noexcept {
    return find_hmac(name) != nullptr;
}

bool ZeltMac::is_vmac_name(std::string_view name) noexcept {
    return equals_ignore_case(name, "VmacAES") || equals_ignore_case(name, "VmacAES64");
}

std::string_view ZeltMac::get_digest_name(std::string_view hmac_name) {
    return hmac_named(hmac_name).digest_name;
}

std::size_t ZeltMac::get_mac_length() const {
    return engine_ ? engine_->get_digest_size() : outer_digest_->get_digest_length();
}

void ZeltMac::init(const ZeltKey& key, ByteView iv) {
    // Cleared first, so that after a refused key `update` and `do_final` throw until an `init`
    // succeeds, instead of going on with the old key.
    initialized_ = false;
    if (engine_)
        engine_->init(key, iv);
    else
        set_hmac_key(key);
    initialized_ = true;
}

void ZeltMac::update(ByteView input) {
    check_initialized();
    if (engine_)
        engine_->update(input);
    else
        inner_digest_->update(input);
}

std::size_t ZeltMac::do_final(ByteView input, MutableByteView output) {
    check_initialized();
    if (!engine_)
        return finish_hmac(input, output);
    engine_->update(input);
    return engine_->digest(output);
}

void ZeltMac::reset() {
    if (engine_)
        return engine_->reset();
    inner_digest_->reset();
    // The digest's reset drops the pad along with the message, and without it the next inner hash
    // would lack the key.
    inner_digest_->update(ipad_key_);
}

void ZeltMac::check_initialized() const {
    if (!initialized_)
        throw _rt::ZeltIllegalStateException(kSource);
}

void ZeltMac::set_hmac_key(const ZeltKey& key) {
    if (!security::is_exactly<key::ZeltSecretKey>(key))
        throw security::ZeltInvalidKeyException(kSource);

    // The zeros are the padding. For HmacSHA256 a key of 20 bytes is followed by 44 of them, one
    // of 64 fills the block, and one of 65 is hashed to 32 bytes with 32 zeros behind.
    ipad_key_.assign(hmac_named(algorithm_).block_size, 0);
    if (const ByteView bytes = key.get_encoded(); bytes.size() <= ipad_key_.size()) {
        std::ranges::copy(bytes, ipad_key_.begin());
    } else {
        // The outer digest can be borrowed: it holds nothing between messages, and `digest` leaves
        // it at the start of a new one.
        outer_digest_->update(bytes);
        outer_digest_->digest(ipad_key_);
    }
    // Copied before the XOR, since both pads come from the same padded key: a key byte 0x0b
    // becomes 0x3d in the inner pad and 0x57 in the outer.
    opad_key_ = ipad_key_;
    for (std::uint8_t& byte : ipad_key_)
        byte ^= kInnerPad;
    for (std::uint8_t& byte : opad_key_)
        byte ^= kOuterPad;
    reset();
}

std::size_t ZeltMac::finish_hmac(ByteView input, MutableByteView output) {
    // Both checks come before the inner digest is touched, so a call refused for its buffer can be
    // repeated with the same `input`.
    if (output.data() == nullptr)
        throw _rt::ZeltNullPointerException(kSource);
    if (output.size() < get_mac_length())
        throw ZeltShortBufferException(kSource);

    std::array<std::uint8_t, ZeltHashTransformation::kMaxDigestSize> inner_hash;
    inner_digest_->update(input);
    const std::size_t length = inner_digest_->digest(inner_hash);
    inner_digest_->update(ipad_key_);  // The start of the next message.

    outer_digest_->update(opad_key_);
    outer_digest_->update(ByteView(inner_hash).first(length));
    return outer_digest_->digest(output);
}

}  // namespace zelt::crypto
