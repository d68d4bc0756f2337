/*
 * Converts RSA keys between their text forms and DER. Text is first tied to a kind of the class
 * wanted. A public kind then goes to its reader, while a private key is first tried without
 * libcrypto and, failing that, rebuilt as an OpenSSL key, tested for consistency and written as
 * PKCS #8. The way back decodes the DER before it writes PEM, so damaged input is refused rather
 * than wrapped. No state is kept between calls, and guards empty OpenSSL's error queue on leaving.
 */
#include "pki/keyfile/der_converter.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include "pki/keyfile/formats.h"
#include "pki/keyfile/pem.h"
#include "pki/keyfile/rsa_key.h"

namespace zelt::security::_pki {

namespace {

using PrivateKeyInfo = Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;

[[noreturn]] void refuse_kind() {
    throw _rt::ZeltStdException(kConverterSource, "Unknown type of encoded data.");
}

// Takes the result of a decoder as it comes: null is refused with `failure` before the type is
// looked at. The type test also turns away RSA-PSS keys, which OpenSSL counts as a type of their
// own.
Key rsa_only(Key key, const char* failure = kDamaged) {
    if (!key)
        refuse(failure);
    if (!EVP_PKEY_is_a(key.get(), "RSA"))
        refuse(kNotRsa);
    return key;
}

/// An RSA key of two primes, the usual one, is read by its numbers; anything else goes to the decoders.
Key from_pkcs8(ByteView der) {
    const auto info = from_der<PrivateKeyInfo>(d2i_PKCS8_PRIV_KEY_INFO, der);
    if (!info)
        refuse(kDamaged);
    // `algorithm` and `key` will point into `info`, so they are good for no longer than it lives.
    const ASN1_OBJECT* algorithm = nullptr;
    const std::uint8_t* key = nullptr;
    int size = 0;
    // The inner bytes are an RSA private key just when the algorithm says so. When they are not,
    // or `read_rsa_private_key` gives nothing, control falls through to the general decoder below.
    if (PKCS8_pkey_get0(&algorithm, &key, &size, nullptr, info.get()) && OBJ_obj2nid(algorithm) == NID_rsaEncryption)
        if (Key numbers = read_rsa_private_key({key, static_cast<std::size_t>(size)}))
            return numbers;
    return rsa_only(Key(EVP_PKCS82PKEY(info.get())));
}

// Tries the writer that works from the key's numbers; a key for which it returns nothing is
// encoded by libcrypto instead.
SecretBytes to_pkcs8(const Key& key) {
    if (auto written = write_rsa_private_key_info(*key))
        return std::move(*written);
    const PrivateKeyInfo info(checked(EVP_PKEY2PKCS8(key.get())));
    return to_der<SecretBytes>(i2d_PKCS8_PRIV_KEY_INFO, info.get());
}

Key from_subject_public_key_info(ByteView der) {
    if (Key numbers = read_rsa_subject_public_key_info(der))
        return numbers;
    return rsa_only(from_der<Key>(d2i_PUBKEY, der));
}

/// `decode` is `d2i_PrivateKey` or `d2i_PublicKey`.
template <class Decode>
Key from_pkcs1(Decode decode, ByteView der, const char* failure = kDamaged) {
    // `from_der` calls its decoder with three arguments, but these two `d2i_` functions want the
    // key type before them, so the lambda puts it in front.
    const auto decode_rsa = [decode](auto... arguments) { return decode(EVP_PKEY_RSA, arguments...); };
    return rsa_only(from_der<Key>(decode_rsa, der), failure);
}

/// The SubjectPublicKeyInfo in a PEM block. The usual DER is taken as it stands; anything else is read by the decoders
/// and written anew.
Bytes read_public_der(const ZeltPKITextEncodedCredential& credential, RsaPublicForm form) {
    std::optional<SecretBytes> der = read_plain_pem(credential);
    if (!der)
        der = read_pem(credential);
    if (std::optional<Bytes> usual = read_usual_rsa_public_key(*der, form))
        return std::move(*usual);
    // Needed from here on, as the decoders below may leave errors behind even when a later attempt
    // succeeds.
    const ErrorQueueGuard guard;
    if (form == RsaPublicForm::kSubjectPublicKeyInfo)
        return write_rsa_subject_public_key_info(*from_subject_public_key_info(*der));
    // A PKCS #1 key that is not in the usual form gets two tries, first by its numbers and then by
    // OpenSSL. Both end in the same writer, which gives the same form as the branch above.
    if (Key numbers = read_rsa_public_key(*der))
        return write_rsa_subject_public_key_info(*numbers);
    return write_rsa_subject_public_key_info(*from_pkcs1(d2i_PublicKey, *der));
}

Bytes read_public_key(const ZeltPKITextEncodedCredential& credential) {
    switch (credential.get_kind()) {
    case ZeltTextKind::kPublicKey: return read_public_der(credential, RsaPublicForm::kSubjectPublicKeyInfo);
    case ZeltTextKind::kRsaPublicKey: return read_public_der(credential, RsaPublicForm::kRsaPublicKey);
    case ZeltTextKind::kOpenSshPublicKey: return read_openssh_public_key(credential.get_text());
    case ZeltTextKind::kSsh2PublicKey: return read_ssh2_public_key(credential.get_text());
    default: refuse_kind();
    }
}

Key read_private_key(const ZeltPKITextEncodedCredential& credential, std::string_view pass_phrase) {
    switch (credential.get_kind()) {
    case ZeltTextKind::kPrivateKey: return from_pkcs8(read_pem(credential, pass_phrase));
    case ZeltTextKind::kRsaPrivateKey: {
        const SecretBytes der = read_pem(credential, pass_phrase);
        if (Key numbers = read_rsa_private_key(der))
            return numbers;
        // About one wrong pass phrase in 256 leaves valid padding, and shows only here.
        return from_pkcs1(d2i_PrivateKey, der, pass_phrase.empty() ? kDamaged : kWrongPassPhrase);
    }
    // No pass phrase goes to `read_pem`, because OpenSSH encrypts inside the container and not by
    // PEM headers; the container's reader gets it.
    case ZeltTextKind::kOpenSshPrivateKey: return read_openssh_private_key(read_pem(credential), pass_phrase);
    case ZeltTextKind::kPutty2:
    case ZeltTextKind::kPutty3: return read_putty_key(credential, pass_phrase);
    default: refuse_kind();
    }
}

/// A clear key of PKCS #8, PKCS #1 or OpenSSH, as the usual tools write it, without libcrypto; nothing for any other.
std::optional<SecretBytes> read_usual_private_key(const ZeltPKITextEncodedCredential& credential) {
    const ZeltTextKind kind = credential.get_kind();
    if (kind != ZeltTextKind::kPrivateKey && kind != ZeltTextKind::kRsaPrivateKey &&
        kind != ZeltTextKind::kOpenSshPrivateKey)
        return std::nullopt;
    // A block with encryption headers yields nothing here, which sends it to `read_private_key`,
    // where the pass phrase is used.
    const std::optional<SecretBytes> bytes = read_plain_pem(credential);
    if (!bytes)
        return std::nullopt;
    switch (kind) {
    case ZeltTextKind::kPrivateKey: return read_usual_rsa_private_key(*bytes, RsaPrivateForm::kPrivateKeyInfo);
    case ZeltTextKind::kRsaPrivateKey: return read_usual_rsa_private_key(*bytes, RsaPrivateForm::kRsaPrivateKey);
    // The test above let three kinds through, so this can only be the OpenSSH one. A damaged
    // container throws from here instead of returning nothing.
    default: return read_clear_openssh_private_key(*bytes);
    }
}

ZeltPKITextEncodedCredential credential_of(ZeltCredentialClass wanted, ZeltTextKind kind, std::string_view text) {
    if (class_of(kind) != wanted)
        refuse_kind();
    return ZeltPKITextEncodedCredential::from_text(text, first_line_of(kind));
}

SecretText write_pem(const char* label, ByteView der) {
    // The secure-memory BIO keeps the clear text of private keys on OpenSSL's secure heap, where
    // one is set up.
    const Owned<BIO, BIO_free> output(checked(BIO_new(BIO_s_secmem())));
    checked(PEM_write_bio(output.get(), label, "", der.data(), static_cast<long>(der.size())));
    char* text = nullptr;
    // The pointer refers to the BIO's own memory, which has no closing NUL. The size must
    // therefore go along, and the text must be taken before `output` is freed.
    const long size = BIO_get_mem_data(output.get(), &text);
    return SecretText({text, static_cast<std::size_t>(size)});
}

}  // namespace

Bytes ZeltDERConverter::text_to_der(ZeltTextKind kind, std::string_view text) {
    return read_public_key(credential_of(ZeltCredentialClass::kPublicKey, kind, text));
}

SecretBytes ZeltDERConverter::text_to_der(ZeltTextKind kind, std::string_view text, std::string_view pass_phrase) {
    const ZeltPKITextEncodedCredential credential = credential_of(ZeltCredentialClass::kPrivateKey, kind, text);
    if (std::optional<SecretBytes> usual = read_usual_private_key(credential))
        return std::move(*usual);
    const ErrorQueueGuard guard;
    const Key key = read_private_key(credential, pass_phrase);
    // Decoding proves the structure, not that the numbers fit one another, so this has to come
    // before the key is written out.
    if (!is_consistent_rsa_key(*key))
        refuse(kDamaged);
    return to_pkcs8(key);
}

SecretText ZeltDERConverter::der_to_text(ZeltTextKind kind, ByteView der) {
    const ErrorQueueGuard guard;
    switch (kind) {
    case ZeltTextKind::kPrivateKey: return write_pem(PEM_STRING_PKCS8INF, to_pkcs8(from_pkcs8(der)));
    case ZeltTextKind::kPublicKey:
        return write_pem(PEM_STRING_PUBLIC, write_rsa_subject_public_key_info(*from_subject_public_key_info(der)));
    case ZeltTextKind::kRsaPrivateKey:
        // For an RSA key `i2d_PrivateKey` writes the PKCS #1 form, without the PKCS #8 wrapping.
        // The temporary key lives until the end of the full expression, so the bare pointer stays
        // valid during `to_der`.
        return write_pem(PEM_STRING_RSA, to_der<SecretBytes>(i2d_PrivateKey, from_pkcs8(der).get()));
    case ZeltTextKind::kRsaPublicKey:
        return write_pem(PEM_STRING_RSA_PUBLIC, to_der(i2d_PublicKey, from_subject_public_key_info(der).get()));
    default: refuse_kind();
    }
}

}  // namespace zelt::security::_pki
