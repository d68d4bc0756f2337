// The private key container is described in the file PROTOCOL.key of OpenSSH.

#include <algorithm>

#include "pki/keyfile/formats.h"
#include "pki/keyfile/lines.h"
#include "pki/keyfile/primitives.h"
#include "pki/keyfile/ssh_fields.h"

namespace zelt::security::_pki {

namespace {

constexpr std::string_view kMagic = "openssh-key-v1";
constexpr std::string_view kBlanks = " \t";

struct Cipher {
    std::string_view name;
    const EVP_CIPHER* (*engine)();
    // Zero for a cipher that does not authenticate. The tag in the container must have exactly
    // this length.
    std::size_t tag_size = 0;
};

constexpr Cipher kCiphers[] = {
    {"aes128-ctr", EVP_aes_128_ctr},
    {"aes192-ctr", EVP_aes_192_ctr},
    {"aes256-ctr", EVP_aes_256_ctr},
    {"aes128-cbc", EVP_aes_128_cbc},
    {"aes192-cbc", EVP_aes_192_cbc},
    {"aes256-cbc", EVP_aes_256_cbc},
    {"aes128-gcm@openssh.com", EVP_aes_128_gcm, 16},
    {"aes256-gcm@openssh.com", EVP_aes_256_gcm, 16},
    {"3des-cbc", EVP_des_ede3_cbc},
};

// The text and byte views point into the bytes given to `read_container`, which must outlive this.
struct Container {
    std::string_view cipher;
    std::string_view derivation;
    ByteView derivation_options;
    RsaPublicNumbers public_key;
    ByteView private_section;
    ByteView tag;
};

Container read_container(ByteView bytes) {
    // The magic ends in a NUL and has no length before it, unlike the fields that follow, so it is
    // not read through `SshFields`.
    if (zelt_read_cstring(bytes) != kMagic)
        refuse(kDamaged);

    SshFields fields(bytes);
    Container container;
    container.cipher = fields.next_text();
    container.derivation = fields.next_text();
    container.derivation_options = fields.next_bytes();
    if (const std::uint32_t keys = fields.next_number(); keys != 1)
        refuse(kDamaged);
    container.public_key = read_public_blob(fields.next_bytes());
    container.private_section = fields.next_bytes();
    // An authenticating cipher's tag follows the private section without a length of its own, so
    // it is whatever remains. `decrypt_private_section` checks its size.
    container.tag = fields.rest();
    return container;
}

SecretBytes decrypt_private_section(const Container& container, std::string_view pass_phrase) {
    // Comes before the look at the pass phrase, so that nobody is asked for one that could not
    // open the key anyway.
    const auto* cipher = std::ranges::find(kCiphers, container.cipher, &Cipher::name);
    if (cipher == std::end(kCiphers) || container.derivation != "bcrypt")
        refuse(kUnknownEncryption);
    if (pass_phrase.empty())
        refuse_without_pass_phrase();

    SshFields options(container.derivation_options);
    const ByteView salt = options.next_bytes();
    const std::uint32_t rounds = options.next_number();
    // The tag's size must be checked here, since `decrypt` takes an empty tag to mean that there
    // is none to set.
    if (salt.empty() || rounds == 0 || container.tag.size() != cipher->tag_size)
        refuse(kDamaged);

    const EVP_CIPHER* engine = cipher->engine();
    // Key and IV are derived in one run and split again by `decrypt`: aes256-ctr takes 32 + 16 =
    // 48 bytes, aes256-gcm 32 + 12 = 44.
    const auto size = static_cast<std::size_t>(EVP_CIPHER_get_key_length(engine) + EVP_CIPHER_get_iv_length(engine));
    return decrypt(engine, bcrypt_pbkdf(bytes_of(pass_phrase), salt, rounds, size), container.private_section,
                   container.tag);
}

/// The numbers of the key in a container, with the decrypted section that holds the private ones.
struct OpenSshKey {
    SecretBytes section;
    RsaPublicNumbers public_key;
    RsaPrivateNumbers secret;
};

OpenSshKey read_key(const Container& container, std::string_view pass_phrase) {
    const bool encrypted = container.cipher != "none";
    OpenSshKey key;
    // Stored in the result before it is parsed, so the bytes that the private numbers are read
    // from outlive this call.
    key.section =
        encrypted ? decrypt_private_section(container, pass_phrase) : secret_copy_of(container.private_section);
    key.public_key = container.public_key;

    SshFields fields(key.section);
    // The section opens with the same number twice. Decryption without padding gives noise for a
    // wrong pass phrase instead of failing, and noise passes this test about once in 2^32. In a
    // clear key a mismatch can only be damage.
    if (const std::uint32_t check = fields.next_number(); fields.next_number() != check)
        refuse(encrypted ? kWrongPassPhrase : kDamaged);
    fields.expect_rsa();
    // The public key outside the encrypted section must match the one inside. The modulus comes
    // first here, and `||` keeps the two reads in that order.
    if (!std::ranges::equal(fields.next_bytes(), container.public_key.n) ||
        !std::ranges::equal(fields.next_bytes(), container.public_key.e))
        refuse(kDamaged);

    // Each call moves on by one field, so these statements must keep the order of the format.
    // PuTTY files put `q_inverse` last instead.
    key.secret.d = fields.next_bytes();
    key.secret.q_inverse = fields.next_bytes();
    key.secret.p = fields.next_bytes();
    key.secret.q = fields.next_bytes();
    return key;
}

}  // namespace

Key read_openssh_private_key(ByteView bytes, std::string_view pass_phrase) {
    const OpenSshKey key = read_key(read_container(bytes), pass_phrase);
    return make_rsa_key(key.public_key, key.secret);
}

std::optional<SecretBytes> read_clear_openssh_private_key(ByteView bytes) {
    const Container container = read_container(bytes);
    // Leaves an encrypted key to `read_openssh_private_key`, so the empty pass phrase below never
    // reaches the decryption.
    if (container.cipher != "none")
        return std::nullopt;
    const OpenSshKey key = read_key(container, {});
    return write_rsa_private_key_info(key.public_key, key.secret);
}

Bytes read_openssh_public_key(std::string_view text) {
    std::string_view line = take_line(text);
    if (line.substr(0, line.find_first_of(kBlanks)) != kSshRsa)
        refuse(kNotRsa);
    // Skips the blanks after the key type. A line that ends there gives npos, which `min` turns
    // into an empty rest.
    line.remove_prefix(std::min(line.find_first_not_of(kBlanks, kSshRsa.size()), line.size()));
    // Cutting at the end of the valid Base64 drops the comment that may follow the key.
    return write_rsa_subject_public_key_info(
        read_public_blob(decode_base64(line.substr(0, base64_valid_length(line)))));
}

Bytes read_ssh2_public_key(std::string_view text) {
    take_line(text);
    std::string body;
    bool header_goes_on = false;
    // Stops at the last line, which is the END line, without adding it to the body. A colon is no
    // Base64 character, so a body line is not mistaken for a header.
    for (std::string_view line = take_line(text); !text.empty(); line = take_line(text)) {
        // RFC 4716, section 3.3: a header has a colon, and a backslash continues it on the next line.
        if (header_goes_on || line.find(':') != line.npos)
            header_goes_on = line.ends_with('\\');
        else
            body += line;
    }
    return write_rsa_subject_public_key_info(read_public_blob(decode_base64(body)));
}

}  // namespace zelt::security::_pki
