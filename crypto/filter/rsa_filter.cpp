#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>

#include "crypto/exceptions.h"
#include "crypto/filter/filter_factory.h"
#include "crypto/key/rsa_decoding.h"
#include "runtime/core/strings.h"

namespace zelt::crypto::_filter {
namespace impl {
namespace {

using security::is_exactly;
using security::ZeltInvalidKeyException;
using security::key::ZeltKey;
using security::key::ZeltPrivateKey;
using security::key::ZeltPublicKey;
using security::key::_factory::ZeltPKCS8PrivateKey;
using security::key::_factory::ZeltX509PublicKey;

constexpr char kSource[] = "zelt::crypto::_filter::impl::ZeltECB_RSA_PKCS1Filter";

constexpr std::string_view kMode = "ECB";
constexpr std::string_view kPadding = "PKCS1Padding";

/// RSAES-PKCS1-v1_5: one block a message, which `do_final` transforms.
class ZeltECB_RSA_PKCS1Filter final : public ZeltStreamTransformationFilter {
public:
    ZeltECB_RSA_PKCS1Filter()
        : ZeltStreamTransformationFilter(kSource, ZeltFilterUtility::join_transformation("RSA", kMode, kPadding)) {}

    std::size_t get_block_size() const override { return scheme().FixedMaxPlaintextLength(); }
    std::size_t get_output_size(std::size_t) const override { return scheme().FixedCiphertextLength(); }

    void init(CipherMode mode, const ZeltKey& key, ByteView iv) override {
        if (iv.data() != nullptr)
            throw _rt::ZeltIllegalArgumentException(kSource, "Invalid IV vector size (neither null nor zero).");
        if (is_exactly<ZeltPrivateKey, ZeltPKCS8PrivateKey>(key))
            start(mode, security::key::decode_rsa_private_key(kSource, key.get_encoded()));
        else if (is_exactly<ZeltPublicKey, ZeltX509PublicKey>(key))
            start(mode, security::key::decode_rsa_public_key(kSource, key.get_encoded()));
        else
            throw ZeltInvalidKeyException(kSource, "The given key is neither a private key nor public key.");
    }

private:
    void start(CipherMode mode, const CryptoPP::CryptoMaterial& key) {
        if (is_encryption(mode))
            set_pk_encryptor(random_, make_scheme<CryptoPP::RSAES_PKCS1v15_Encryptor>(key));
        else
            set_pk_decryptor(random_, make_scheme<CryptoPP::RSAES_PKCS1v15_Decryptor>(key));
    }

    // A decryptor refuses a public key for lack of the private numbers.
    template <class Scheme>
    const Scheme& make_scheme(const CryptoPP::CryptoMaterial& key) {
        auto scheme = call_library<ZeltInvalidKeyException>(kSource, [&] { return std::make_unique<Scheme>(key); });
        const Scheme& made = *scheme;
        scheme_ = std::move(scheme);
        return made;
    }

    const CryptoPP::PK_CryptoSystem& scheme() const {
        check_initialized(kSource);
        return *scheme_;
    }

    CryptoPP::AutoSeededRandomPool random_;
    std::unique_ptr<CryptoPP::PK_CryptoSystem> scheme_;
};

}  // namespace
}  // namespace impl

FilterPointer ZeltRSAFilterFactory::create(std::string_view mode, std::string_view padding) {
    constexpr char kFactorySource[] = "zelt::crypto::_filter::ZeltRSAFilterFactory";
    if (!_rt::equals_ignore_case(mode, impl::kMode))
        throw security::ZeltNoSuchAlgorithmException(kFactorySource, "The given mode is not supported.");
    if (!_rt::equals_ignore_case(padding, impl::kPadding))
        throw ZeltNoSuchPaddingException(kFactorySource, "The given padding is not supported.");
    return call_library(kFactorySource, [] { return std::make_unique<impl::ZeltECB_RSA_PKCS1Filter>(); });
}

}  // namespace zelt::crypto::_filter
