#include "crypto/key/key_spec.h"

#include "crypto/key/encoded_bytes.h"
#include "pki/keyfile/der_converter.h"
#include "pki/keyfile/encoded_text.h"

namespace zelt::security::spec {
namespace {

using _pki::ZeltDERConverter;
using _rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "zelt::security::spec::ZeltEncodedKeySpec";

/// What tells the texts of private keys from those of public ones.
struct TextFamily {
    const char* source;
    ZeltCredentialClass credential_class;
    ZeltTextKind generic_kind;
    ZeltTextKind pkcs1_kind;
};

constexpr TextFamily kPrivateTexts = {"zelt::security::spec::ZeltPKCS8EncodedKeySpec", ZeltCredentialClass::kPrivateKey,
                                      ZeltTextKind::kPrivateKey, ZeltTextKind::kRsaPrivateKey};
constexpr TextFamily kPublicTexts = {"zelt::security::spec::ZeltX509EncodedKeySpec", ZeltCredentialClass::kPublicKey,
                                     ZeltTextKind::kPublicKey, ZeltTextKind::kRsaPublicKey};

ZeltPKITextEncodedCredential read_credential(const TextFamily& family, std::string_view text) {
    auto credential = ZeltPKITextEncodedCredential::from_text(text);
    if (credential.get_class() != family.credential_class)
        throw ZeltIllegalArgumentException(family.source);
    return credential;
}

ZeltTextKind kind_for(const TextFamily& family, unsigned flags) {
    if (flags & ZeltEncodedKeySpec::kGenericSyntax)
        return family.generic_kind;
    if (flags & ZeltEncodedKeySpec::kPkcs1Syntax)
        return family.pkcs1_kind;
    throw ZeltIllegalArgumentException(family.source);
}

ZeltTextLayout layout_for(unsigned flags) {
    if (flags & ZeltEncodedKeySpec::kWholePem)
        return ZeltTextLayout::kWholePem;
    return flags & ZeltEncodedKeySpec::kLineBreaks ? ZeltTextLayout::kBase64Lines : ZeltTextLayout::kBase64OneLine;
}

}  // namespace

std::size_t ZeltEncodedKeySpec::get_encoded(MutableByteView buffer) const {
    return copy_encoded(kSource, encoded_, buffer);
}

std::unique_ptr<ZeltPKCS8EncodedKeySpec> ZeltPKCS8EncodedKeySpec::from_text(std::string_view text,
                                                                            std::string_view pass_phrase) {
    const auto credential = read_credential(kPrivateTexts, text);
    return std::make_unique<ZeltPKCS8EncodedKeySpec>(
        ZeltDERConverter::text_to_der(credential.get_kind(), credential.get_text(), pass_phrase));
}

SecretText ZeltPKCS8EncodedKeySpec::to_text(unsigned flags) const {
    return ZeltPKIUtility::encoded_to_text(kind_for(kPrivateTexts, flags), layout_for(flags), get_encoded());
}

std::size_t ZeltPKCS8EncodedKeySpec::to_text(unsigned flags, std::span<char> buffer) const {
    return ZeltPKIUtility::encoded_to_text(kind_for(kPrivateTexts, flags), layout_for(flags), get_encoded(), buffer);
}

std::unique_ptr<ZeltX509EncodedKeySpec> ZeltX509EncodedKeySpec::from_text(std::string_view text) {
    const auto credential = read_credential(kPublicTexts, text);
    return std::make_unique<ZeltX509EncodedKeySpec>(
        ZeltDERConverter::text_to_der(credential.get_kind(), credential.get_text()));
}

std::string ZeltX509EncodedKeySpec::to_text(unsigned flags) const {
    return std::string(
        ZeltPKIUtility::encoded_to_text(kind_for(kPublicTexts, flags), layout_for(flags), get_encoded()).view());
}

std::size_t ZeltX509EncodedKeySpec::to_text(unsigned flags, std::span<char> buffer) const {
    return ZeltPKIUtility::encoded_to_text(kind_for(kPublicTexts, flags), layout_for(flags), get_encoded(), buffer);
}

}  // namespace zelt::security::spec

namespace zelt::crypto::spec {

std::size_t ZeltSecretKeySpec::get_encoded(MutableByteView buffer) const {
    if (buffer.size() < bytes_.size())
        throw _rt::ZeltIllegalArgumentException("zelt::crypto::spec::ZeltSecretKeySpec",
                                                security::kShortEncodingBuffer);
    std::ranges::copy(bytes_, buffer.begin());
    return bytes_.size();
}

}  // namespace zelt::crypto::spec
