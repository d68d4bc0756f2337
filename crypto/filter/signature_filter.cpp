/*
 * Signs and verifies messages with RSA keys through Crypto++, over a SHA-1 or SHA-256 digest. The
 * factory picks a template instance by name; its init methods decode the key and hand a signer or
 * verifier to the base class, which gets a message accumulator from it. Data then flows through
 * update into that accumulator, and sign or verify consumes it. So the order is init, update as
 * often as needed, then one sign or verify, after which a new init must come.
 */
#include "crypto/filter/signature_filter.h"

#include <type_traits>

#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include "crypto/filter_utility.h"
#include "crypto/key/key_factory.h"
#include "crypto/key/rsa_decoding.h"
#include "runtime/core/strings.h"

namespace zelt::security::_filter {
namespace {

using _rt::equals_ignore_case;
using _rt::ZeltIllegalStateException;
using crypto::call_library;

constexpr char kSource[] = "zelt::security::_filter::ZeltSignatureFilter";
constexpr char kFactorySource[] = "zelt::security::_filter::ZeltSignatureFilterFactory";

/// RSASSA-PKCS1-v1_5 over one digest.
template <class Digest, _rt::TypeText Source>
class RsaPkcs1Filter final : public ZeltSignatureFilter {
public:
    void init_sign(const key::ZeltPrivateKey& key) override {
        check_algorithm(key);
        // Decoding comes before set_signer, so a key that is refused here leaves the earlier
        // signer and its pending message as they were.
        const auto decoded = key::decode_rsa_private_key(Source.text, key.get_encoded());
        call_library(Source.text, [&] { set_signer(std::make_unique<typename Scheme::Signer>(decoded)); });
    }

    void init_verify(const key::ZeltPublicKey& key) override {
        check_algorithm(key);
        const auto decoded = key::decode_rsa_public_key(Source.text, key.get_encoded());
        call_library(Source.text, [&] { set_verifier(std::make_unique<typename Scheme::Verifier>(decoded)); });
    }

private:
    using Scheme = CryptoPP::RSASS<CryptoPP::PKCS1v15, Digest>;

    // With SHA-256 the name is not looked at: a key of another algorithm fails to decode.
    static void check_algorithm(const key::ZeltKey& key) {
        if (std::is_same_v<Digest, CryptoPP::SHA1> && !equals_ignore_case(key.get_algorithm(), key::kRsaAlgorithm))
            throw ZeltInvalidKeyException(Source.text, "The algorithm of the given key is not RSA.");
    }
};

using ZeltRSA_PKCS1_SHA1Filter =
    RsaPkcs1Filter<CryptoPP::SHA1, "zelt::security::_filter::impl::ZeltRSA_PKCS1_SHA1Filter">;
using ZeltRSA_PKCS1_SHA256Filter =
    RsaPkcs1Filter<CryptoPP::SHA256, "zelt::security::_filter::impl::ZeltRSA_PKCS1_SHA256Filter">;

}  // namespace

ZeltSignatureFilter::ZeltSignatureFilter() = default;

ZeltSignatureFilter::~ZeltSignatureFilter() = default;

void ZeltSignatureFilter::update(ByteView input) {
    check_message_pending();
    call_library(kSource, [&] { message_->Update(input.data(), input.size()); });
}

std::size_t ZeltSignatureFilter::sign(MutableByteView signature) {
    check_message_pending();
    if (!signer_)
        throw ZeltIllegalStateException(kSource);
    // The length is checked while the message is still held, so after this exception the caller
    // can sign again with a larger buffer. A 2048-bit key, for example, needs 256 bytes, and 255
    // are refused.
    if (signer_->SignatureLength() > signature.size())
        throw ZeltSignatureException(kSource, "Insufficient length signature buffer.");

    // Moving the accumulator out ends the message even if the library throws: message_ is null
    // from here on, and the next update, sign or verify stops in check_message_pending.
    const auto message = std::move(message_);
    return call_library(kSource, [&] { return signer_->SignAndRestart(*random_, *message, signature.data()); });
}

bool ZeltSignatureFilter::verify(ByteView signature) {
    check_message_pending();
    if (!verifier_)
        throw ZeltIllegalStateException(kSource);

    const auto message = std::move(message_);
    return call_library(kSource, [&] {
        // The signature must be in the accumulator before the check, which compares the message
        // with it. A mismatch returns false and does not throw.
        verifier_->InputSignature(*message, signature.data(), signature.size());
        return verifier_->VerifyAndRestart(*message);
    });
}

// The random generator is kept, so a later set_signer need not seed it again.
void ZeltSignatureFilter::reset() noexcept {
    signer_.reset();
    verifier_.reset();
    message_.reset();
}

void ZeltSignatureFilter::set_signer(std::unique_ptr<CryptoPP::PK_Signer> signer) {
    // Only a signature needs randomness; seeding it reads from the system, which a check would do in vain.
    if (!random_)
        random_ = call_library(kSource, [] { return std::make_unique<CryptoPP::AutoSeededRandomPool>(); });
    signer_ = std::move(signer);
    // The accumulator comes from the new signer and replaces whatever was hashed for an earlier
    // message.
    message_.reset(signer_->NewSignatureAccumulator(*random_));
}

void ZeltSignatureFilter::set_verifier(std::unique_ptr<CryptoPP::PK_Verifier> verifier) {
    verifier_ = std::move(verifier);
    message_.reset(verifier_->NewVerificationAccumulator());
}

void ZeltSignatureFilter::check_message_pending() const {
    if (!message_)
        throw ZeltIllegalStateException(kSource, "No message accumulator (any object for making digest) is loaded.");
}

std::unique_ptr<ZeltSignatureFilter> ZeltSignatureFilterFactory::create(std::string_view algorithm) {
    if (equals_ignore_case(algorithm, "SHA1WithRSA"))
        return std::make_unique<ZeltRSA_PKCS1_SHA1Filter>();
    if (equals_ignore_case(algorithm, "SHA256WithRSA"))
        return std::make_unique<ZeltRSA_PKCS1_SHA256Filter>();
    throw ZeltNoSuchAlgorithmException(kFactorySource, "The given algorithm is not supported.");
}

}  // namespace zelt::security::_filter
