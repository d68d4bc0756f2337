/*
 * Gets the bytes out of a PEM block in two ways. `read_plain_pem` decodes bare Base64 lines itself
 * and returns nothing for a block it does not take, while `read_pem` has OpenSSL parse and, where
 * headers ask for it, decrypt the block, and throws on failure.
 */
#include "pki/keyfile/pem.h"

#include <algorithm>

#include <openssl/pem.h>

#include "pki/keyfile/formats.h"
#include "runtime/core/scope_exit.h"
#include "runtime/core/std/base64.h"

namespace zelt::security::_pki {

namespace {

/// What lies between the BEGIN and the END line, with the line feeds after the one and before the other.
std::string_view body_of(const ZeltPKITextEncodedCredential& block) {
    const std::string_view first = first_line_of(block.get_kind());
    const std::string_view last = last_line_of(block.get_kind());
    const std::string_view text = block.get_text();
    // The 1 stands for the character after the END line. The subtraction is unsigned and would
    // wrap on a shorter text, so both readers ask `is_complete()` first.
    return text.substr(first.size(), text.size() - first.size() - last.size() - 1);
}

/// We accept BEGIN and END lines in any letter case, which OpenSSL does not.
SecretText with_canonical_armour(const ZeltPKITextEncodedCredential& block) {
    const std::string_view first = first_line_of(block.get_kind());
    const std::string_view last = last_line_of(block.get_kind());
    const std::string_view body = body_of(block);
    // A block that has lost its END line has swallowed the next one, which OpenSSL would drop without a word.
    if (body.find("-----") != body.npos)
        refuse(kDamaged);

    SecretText result(first);
    result.append(body);
    result.append(last);
    result.append("\n");
    return result;
}

int supply_pass_phrase(char* buffer, int capacity, int /*writing*/, void* data) {
    const auto pass_phrase = *static_cast<const std::string_view*>(data);
    // Refusing makes the decryption fail; a pass phrase cut to fit would derive another key.
    if (pass_phrase.size() > static_cast<std::size_t>(capacity))
        return -1;
    std::ranges::copy(pass_phrase, buffer);
    return static_cast<int>(pass_phrase.size());
}

}  // namespace

SecretBytes read_pem(const ZeltPKITextEncodedCredential& block, std::string_view pass_phrase) {
    if (!block.is_complete())
        refuse(kDamaged);
    const ErrorQueueGuard guard;
    const SecretText text = with_canonical_armour(block);
    // The BIO reads `text` in place, so `text` is declared first and destroyed last.
    const Owned<BIO, BIO_free> input(checked(BIO_new_mem_buf(text.view().data(), static_cast<int>(text.size()))));

    char* label = nullptr;
    char* headers = nullptr;
    unsigned char* data = nullptr;
    long size = 0;
    if (!PEM_read_bio_ex(input.get(), &label, &headers, &data, &size, PEM_FLAG_SECURE | PEM_FLAG_EAY_COMPATIBLE))
        refuse(kDamaged);
    // `size` is captured by value before `PEM_do_header` lowers it, so the whole buffer is wiped,
    // padding included.
    const ScopeExit release([label, headers, data, size] {
        OPENSSL_secure_free(label);
        OPENSSL_secure_free(headers);
        OPENSSL_secure_clear_free(data, static_cast<std::size_t>(size));
    });

    EVP_CIPHER_INFO encryption;
    if (!PEM_get_EVP_CIPHER_INFO(headers, &encryption))
        refuse(kUnknownEncryption);
    // An empty pass phrase would otherwise end as a wrong one below, and the caller could not tell
    // that it has to ask.
    if (encryption.cipher && pass_phrase.empty())
        refuse_without_pass_phrase();
    // Decrypts in place and sets `size` to the clear length. Without encryption headers it leaves
    // the data alone and succeeds.
    if (!PEM_do_header(&encryption, data, &size, supply_pass_phrase, &pass_phrase))
        refuse(kWrongPassPhrase);
    return {data, data + size};
}

std::optional<SecretBytes> read_plain_pem(const ZeltPKITextEncodedCredential& block) {
    if (!block.is_complete())
        return std::nullopt;
    std::string_view body = body_of(block);
    // The closing line feed guarantees that each search below finds one, so `line.size() + 1`
    // never exceeds the body.
    if (!body.starts_with('\n') || !body.ends_with('\n'))
        return std::nullopt;
    body = body.substr(1);
    SecretText base64;
    while (!body.empty()) {
        const std::string_view line = body.substr(0, body.find('\n'));
        // Headers and the blank line after them fail here, which leaves encrypted blocks to
        // `read_pem`.
        if (line.empty() || base64_valid_length(line) != line.size())
            return std::nullopt;
        base64.append(line);
        body.remove_prefix(line.size() + 1);
    }
    return base64_decode(base64.view());
}

}  // namespace zelt::security::_pki
