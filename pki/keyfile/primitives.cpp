/*
 * Hashes a list of parts as one message and decrypts key data, both through OpenSSL's EVP calls.
 * Failures in setting up throw `ZeltStdException`, while a failed decryption is reported as a
 * wrong pass phrase.
 */
#include "pki/keyfile/primitives.h"

#include "pki/keyfile/formats.h"

namespace zelt::security::_pki {

SecretBytes digest_of(const EVP_MD* algorithm, std::initializer_list<ByteView> parts) {
    const Owned<EVP_MD_CTX, EVP_MD_CTX_free> context(checked(EVP_MD_CTX_new()));
    checked(EVP_DigestInit_ex(context.get(), algorithm, nullptr));
    for (const ByteView part : parts)
        checked(EVP_DigestUpdate(context.get(), part.data(), part.size()));
    SecretBytes digest(static_cast<std::size_t>(EVP_MD_get_size(algorithm)));
    checked(EVP_DigestFinal_ex(context.get(), digest.data(), nullptr));
    return digest;
}

SecretBytes decrypt(const EVP_CIPHER* cipher, ByteView key_and_iv, ByteView data, ByteView tag) {
    const Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context(checked(EVP_CIPHER_CTX_new()));
    const ByteView iv = key_and_iv.subspan(static_cast<std::size_t>(EVP_CIPHER_get_key_length(cipher)));
    checked(EVP_DecryptInit_ex(context.get(), cipher, nullptr, key_and_iv.data(), iv.data()));
    // Without padding a block cipher accepts a wrong key silently and fails just on a partial
    // block, so callers must check the plain text themselves.
    checked(EVP_CIPHER_CTX_set_padding(context.get(), 0));
    if (!tag.empty()) {
        // The control call takes a pointer to non-const data, hence the copy.
        Bytes expected = copy_of(tag);
        checked(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(expected.size()),
                                    expected.data()));
    }

    SecretBytes plain(data.size() + EVP_MAX_BLOCK_LENGTH);
    int size = 0;
    int rest = 0;
    // For an authenticating cipher the final call compares the tag.
    if (!EVP_DecryptUpdate(context.get(), plain.data(), &size, data.data(), static_cast<int>(data.size())) ||
        !EVP_DecryptFinal_ex(context.get(), plain.data() + size, &rest))
        refuse(kWrongPassPhrase);
    plain.resize(static_cast<std::size_t>(size + rest));
    return plain;
}

}  // namespace zelt::security::_pki
